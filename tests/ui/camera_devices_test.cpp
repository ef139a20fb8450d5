// The camera page's device and compressor dialogs keep their settings in the profile, so
// SAVE stores them and ApplyProfile sets them on the device again; network cameras are
// added, edited and removed from the window with their passwords kept out of sight.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSet>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <sys/stat.h>

#include "camera/sources_file.h"
#include "camera_page_fixture.h"
#include "support/fake_v4l2_device.h"
#include "support/rtsp_test_server.h"
#include "ui/camera_dialogs.h"
#include "ui/capture_view.h"
#include "ui/network_camera_form.h"

namespace vc {

using testing::FakeControlDevice;
using testing::FakePortHandle;
using testing::liveProfile;
using testing::quickCamera;
using testing::waitUntil;

namespace {

QString sourcesText(const Station &station) {
    QFile f(station.folders().profile() + QStringLiteral("sources.lst"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST_F(CameraPageTest, PictureControlsSetOnTheDeviceAreKeptOnlyWhenConfirmed) {
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        // A sources.lst entry naming a device node is listed as a V4L2 device.
        start({quickCamera()}, {{0, liveProfile(0)}});
        auto device = std::make_shared<FakeControlDevice>();
        webcam(*device);
        station->cameras().openControlPort = [device](const QString &) { return std::make_unique<FakePortHandle>(device); };
        {
            SourcesFile f(station->folders().profile() + QStringLiteral("sources.lst"));
            ASSERT_TRUE(f.load());
            ASSERT_TRUE(f.append({QStringLiteral("Desk webcam"), QStringLiteral("/dev/video77")}));
            ASSERT_TRUE(f.save());
        }
        station->cameras().devices().refresh();
        ASSERT_TRUE(waitUntil([this] { return station->cameras().devices().GetVideoDeviceCount() == 2; }));
        answers = {true};
        select(0);
        const CameraPageControls &c = page().controls();
        c.LCB_VideoDevice->setCurrentIndex(1);
        page().LCB_VideoDeviceChange();
        page().runDialog = [&](QDialog &d) {
            auto &dialog = dynamic_cast<VideoSourceDialog &>(d);
            EXPECT_TRUE(waitUntil([&] { return dialog.controlsLoaded(); }));
            EXPECT_EQ(dialog.deviceControls().size(), 6);
            dialog.setControl(V4L2_CID_BRIGHTNESS, 30);
            dialog.finishWrites();
            EXPECT_EQ(device->value(V4L2_CID_BRIGHTNESS), 30) << "set on the device at once";
            return confirm;
        };
        page().SB_VideoSourceClick();
        // A cancelled dialog puts the device back as it found it.
        EXPECT_EQ(device->value(V4L2_CID_BRIGHTNESS), confirm ? 30 : 10);
        page().SB_camset_saveClick();
        const ValueList stored = storedProfile(0);
        EXPECT_EQ(stored.value(QStringLiteral("VCTL_00980900")), confirm ? QStringLiteral("30") : QString());
        EXPECT_EQ(stored.value(QStringLiteral("V_NAME")), QStringLiteral("Desk webcam"));
        // ApplyProfile sets the stored value on the device again (a restart, a cancel).
        {
            std::lock_guard guard(device->lock);
            device->controls[V4L2_CID_BRIGHTNESS].value = 0;
        }
        ASSERT_TRUE(station->cameras().ApplyProfile(0, station->cameras().profilePath(0)));
        if (confirm) {
            EXPECT_TRUE(waitUntil([&] { return device->value(V4L2_CID_BRIGHTNESS) == 30; }));
        } else {
            EXPECT_EQ(device->value(V4L2_CID_BRIGHTNESS), 0);
        }
    }
}

TEST_F(CameraPageTest, CompressorAndFormatChoicesGoIntoTheProfile) {
    start({quickCamera()}, {{0, liveProfile(0)}});
    answers = {true};
    select(0);
    page().runDialog = [](QDialog &d) {
        auto &dialog = dynamic_cast<CompressorDialog &>(d);
        EXPECT_EQ(dialog.quality()->value(), 75) << "the default quality";
        EXPECT_EQ(dialog.preSeconds()->value(), 3);
        dialog.quality()->setValue(40);
        dialog.preSeconds()->setValue(5);
        return true;
    };
    page().SB_vcodecClick();
    page().runDialog = [](QDialog &d) {
        auto &dialog = dynamic_cast<VideoFormatDialog &>(d);
        const int i = dialog.sizes()->findData(QSize(640, 480));
        EXPECT_GE(i, 0) << "the synthetic camera offers 640 x 480";
        dialog.sizes()->setCurrentIndex(i);
        return true;
    };
    page().SB_VideoFormatClick();
    page().SB_camset_saveClick();
    const ValueList stored = storedProfile(0);
    EXPECT_EQ(stored.value(QStringLiteral("V_QUALITY")), QStringLiteral("40"));
    EXPECT_EQ(stored.value(QStringLiteral("PRE_SECONDS")), QStringLiteral("5"));
    EXPECT_EQ(stored.value(QStringLiteral("Video_Width")), QStringLiteral("640"));
    EXPECT_EQ(stored.value(QStringLiteral("Video_Height")), QStringLiteral("480"));
    EXPECT_EQ(station->cameras().slot(0).V.choices.EncoderQuality, 40);
    EXPECT_EQ(station->cameras().slot(0).V.choices.PreSeconds, 5);
}

TEST_F(CameraPageTest, NetworkCamerasAreAddedEditedInPlaceAndKeptWhileAProfileHoldsThem) {
    start({quickCamera(), quickCamera()}, {{0, liveProfile(0, QStringLiteral("V_NAME=Test camera 0\r\n"))}});
    const QString profileFolder = station->folders().profile();
    auto fill = [](const char *name, const char *url, const char *user, const char *password) {
        return [=](QDialog &d) {
            auto &form = dynamic_cast<NetworkCameraForm &>(d);
            if (!form.E_net_name->isReadOnly()) form.E_net_name->setText(QLatin1String(name));
            form.CB_net_slot->setCurrentIndex(-1);  // kept out of every slot: free to remove
            form.E_net_url->setText(QLatin1String(url));
            form.E_net_user->setText(QLatin1String(user));
            form.E_net_pass->setText(QLatin1String(password));
            EXPECT_EQ(form.E_net_pass->echoMode(), QLineEdit::Password);
            return true;
        };
    };
    page().runDialog = fill("Porch", "rtsp://10.1.1.1/live", "admin", "pa:ss@1");
    page().SB_net_addClick();
    EXPECT_TRUE(sourcesText(*station).endsWith(QStringLiteral("Porch=rtsp://admin:pa%3Ass%401@10.1.1.1/live\r\n")));
    struct stat st{};
    ::stat(QFile::encodeName(profileFolder + QStringLiteral("sources.lst")).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
    const QComboBox *devices = page().controls().LCB_VideoDevice;
    ASSERT_TRUE(waitUntil([&] { return devices->count() == 3; })) << "the list follows without a restart";
    EXPECT_EQ(devices->itemText(2), QStringLiteral("Porch"));

    // Edit: the form shows the address without the password; the entry keeps its place.
    page().controls().LCB_VideoDevice->setCurrentIndex(2);
    page().runDialog = [](QDialog &d) {
        auto &form = dynamic_cast<NetworkCameraForm &>(d);
        EXPECT_EQ(form.E_net_url->text(), QStringLiteral("rtsp://10.1.1.1/live"));
        EXPECT_EQ(form.E_net_user->text(), QStringLiteral("admin"));
        EXPECT_TRUE(form.E_net_name->isReadOnly()) << "profiles name their source";
        form.E_net_url->setText(QStringLiteral("rtsp://10.1.1.2/live"));
        return true;
    };
    page().SB_net_editClick();
    const QStringList lines = sourcesText(*station).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);  // the comment, two test cameras, the porch
    EXPECT_EQ(lines[3], QStringLiteral("Porch=rtsp://admin:pa%3Ass%401@10.1.1.2/live"));

    // Removal: refused while camera 0 names its source, done for the unused porch.
    page().controls().LCB_VideoDevice->setCurrentIndex(0);
    page().SB_net_removeClick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(msg("msg_source_in_use") + QStringLiteral("C0")));
    ASSERT_TRUE(waitUntil([&] { return devices->count() == 3; }));
    page().controls().LCB_VideoDevice->setCurrentIndex(2);
    page().SB_net_removeClick();
    EXPECT_EQ(errors.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return devices->count() == 2; }));
    EXPECT_FALSE(sourcesText(*station).contains(QStringLiteral("Porch")));

    for (const testing::LoggedLine &l : fixture->lines)
        for (const char *secret : {"pa:ss@1", "pa%3Ass%401"})
            EXPECT_FALSE(l.text.contains(QLatin1String(secret))) << l.text.toStdString();
}

TEST_F(CameraPageTest, TheTestButtonShowsTheFirstPictureOrWhyNot) {
    start({quickCamera()}, {});
    testing::RtspTestServer server(QStringLiteral("admin"), QStringLiteral("pw-77"));
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    const struct {
        const char *what;
        const char *password;
        bool ok;
        const char *stateKey;
    } cases[] = {{"right password", "pw-77", true, nullptr}, {"wrong password", "nope-77", false, "src_wrong_credentials"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NetworkCameraForm form(station->texts(), SourceEntry{});
        form.E_net_name->setText(QStringLiteral("Gate"));
        form.E_net_url->setText(splitUrlCredentials(server.url(QStringLiteral("x"), QStringLiteral("y"))).address);
        form.E_net_user->setText(QStringLiteral("admin"));
        form.E_net_pass->setText(QLatin1String(c.password));
        bool finished = false, ok = false;
        QObject::connect(&form, &NetworkCameraForm::testFinished, [&](bool good) {
            finished = true;
            ok = good;
        });
        form.SB_net_test->click();
        EXPECT_FALSE(form.SB_net_test->isEnabled()) << "one try at a time";
        ASSERT_TRUE(waitUntil([&] { return finished; }, 12000));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(!form.L_net_picture->pixmap().isNull(), c.ok);
        if (c.stateKey) {
            EXPECT_EQ(form.L_net_state->text(), msg(c.stateKey));
        }
        EXPECT_FALSE(form.L_net_state->text().contains(QLatin1String(c.password)));
        EXPECT_TRUE(form.SB_net_test->isEnabled());
    }
}

// OK in the add dialog ends with a picture: the first free slot is offered, the new source
// goes into it switched on, its profile is saved, the tile shows it and the log says where.
TEST_F(CameraPageTest, AddingANetworkCameraShowsItsPictureInTheOfferedSlot) {
    start({quickCamera()}, {{0, liveProfile(0)}});
    form->show();
    int offered = -2;
    bool slotShown = false;
    page().runDialog = [&](QDialog &d) {
        auto &form = dynamic_cast<NetworkCameraForm &>(d);
        offered = form.CB_net_slot->currentIndex();
        slotShown = !form.CB_net_slot->isHidden();
        form.E_net_name->setText(QStringLiteral("Gate"));
        form.E_net_url->setText(QStringLiteral("synthetic:size=320x240&fps=10&jpeg=1&scene=checker"));
        return true;
    };
    page().SB_net_addClick();
    EXPECT_TRUE(slotShown);
    EXPECT_EQ(offered, 1) << "slot 0 has a profile: the first free one is 1";

    CameraSlot &gate = station->cameras().slot(1);
    ASSERT_TRUE(waitUntil([&] { return gate.V.Connected(); }, 10000));
    const ValueList stored = storedProfile(1);
    EXPECT_EQ(stored.value(QStringLiteral("TITLE")), QStringLiteral("Gate"));
    EXPECT_EQ(stored.value(QStringLiteral("ACTIVE")), QStringLiteral("True"));
    EXPECT_EQ(stored.value(QStringLiteral("V_NAME")), QStringLiteral("Gate"));
    EXPECT_EQ(form->title(1)->text(), QStringLiteral("Gate"));
    EXPECT_TRUE(fixture->texts().contains(msg("log_source_placed") + QStringLiteral("Gate -> Camera 1")))
        << fixture->texts().join(u'|').toStdString();

    // The tile paints the camera's picture: a checker board, so more than one colour.
    auto *view = form->tile(1)->findChild<CaptureView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->control(), &gate.V);
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = view->grab().toImage();
        if (shot.isNull()) return false;
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
        return colours.size() > 1;
    }, 10000)) << "no picture in the tile";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

}  // namespace vc
