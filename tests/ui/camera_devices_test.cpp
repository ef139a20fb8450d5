// The camera page's device and compressor dialogs keep their settings in the profile, so
// SAVE stores them and applyProfile sets them on the device again; network cameras are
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
        ASSERT_TRUE(waitUntil([this] { return station->cameras().devices().videoDeviceCount() == 2; }));
        answers = {true};
        select(0);
        const CameraPageControls &c = page().controls();
        c.videoDeviceCombo->setCurrentIndex(1);
        page().videoDeviceChosen();
        page().runDialog = [&](QDialog &d) {
            auto &dialog = dynamic_cast<VideoSourceDialog &>(d);
            EXPECT_TRUE(waitUntil([&] { return dialog.controlsLoaded(); }));
            EXPECT_EQ(dialog.deviceControls().size(), 6);
            dialog.setControl(V4L2_CID_BRIGHTNESS, 30);
            dialog.finishWrites();
            EXPECT_EQ(device->value(V4L2_CID_BRIGHTNESS), 30) << "set on the device at once";
            return confirm;
        };
        page().openVideoSource();
        // A cancelled dialog puts the device back as it found it.
        EXPECT_EQ(device->value(V4L2_CID_BRIGHTNESS), confirm ? 30 : 10);
        page().saveCamera();
        const ValueList stored = storedProfile(0);
        EXPECT_EQ(stored.value(QStringLiteral("VCTL_00980900")), confirm ? QStringLiteral("30") : QString());
        EXPECT_EQ(stored.value(QStringLiteral("V_NAME")), QStringLiteral("Desk webcam"));
        // applyProfile sets the stored value on the device again (a restart, a cancel).
        {
            std::lock_guard guard(device->lock);
            device->controls[V4L2_CID_BRIGHTNESS].value = 0;
        }
        ASSERT_TRUE(station->cameras().applyProfile(0, station->cameras().profilePath(0)));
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
    page().openVideoCompressor();
    page().runDialog = [](QDialog &d) {
        auto &dialog = dynamic_cast<VideoFormatDialog &>(d);
        const int i = dialog.sizes()->findData(QSize(640, 480));
        EXPECT_GE(i, 0) << "the synthetic camera offers 640 x 480";
        dialog.sizes()->setCurrentIndex(i);
        return true;
    };
    page().openVideoFormat();
    page().saveCamera();
    const ValueList stored = storedProfile(0);
    EXPECT_EQ(stored.value(QStringLiteral("V_QUALITY")), QStringLiteral("40"));
    EXPECT_EQ(stored.value(QStringLiteral("PRE_SECONDS")), QStringLiteral("5"));
    EXPECT_EQ(stored.value(QStringLiteral("Video_Width")), QStringLiteral("640"));
    EXPECT_EQ(stored.value(QStringLiteral("Video_Height")), QStringLiteral("480"));
    EXPECT_EQ(station->cameras().slot(0).capture().choices.encoderQuality, 40);
    EXPECT_EQ(station->cameras().slot(0).capture().choices.preSeconds, 5);
}

// The recordings' container and the sub-stream address go into the profile and the capture's
// choices, and come back into the page; Motion JPEG into MP4 is allowed with a note.
TEST_F(CameraPageTest, TheContainerAndTheSubStreamGoIntoTheProfile) {
    start({quickCamera()}, {{0, liveProfile(0)}});
    answers = {true};
    select(0);
    const CameraPageControls &c = page().controls();
    EXPECT_EQ(c.containerCombo->currentText(), QStringLiteral("AVI")) << "the default";
    EXPECT_TRUE(c.subStreamEdit->text().isEmpty());
    c.videoCodecCombo->setCurrentText(QStringLiteral("Motion JPEG"));
    EXPECT_TRUE(c.containerNote->isHidden()) << "Motion JPEG in AVI needs no note";
    c.containerCombo->setCurrentText(QStringLiteral("MP4"));
    EXPECT_FALSE(c.containerNote->isHidden()) << "Motion JPEG in MP4 plays in fewer players";
    c.videoCodecCombo->setCurrentText(QStringLiteral("XviD MPEG-4 Codec"));
    EXPECT_TRUE(c.containerNote->isHidden());
    // A loopback port nobody listens on: the camera saved with it waits for its sub-stream.
    c.subStreamEdit->setText(QStringLiteral("  rtsp://127.0.0.1:9/sub  "));
    page().saveCamera();
    const ValueList stored = storedProfile(0);
    EXPECT_EQ(stored.value(QStringLiteral("CONTAINER")), QStringLiteral("MP4"));
    EXPECT_EQ(stored.value(QStringLiteral("V_SUB_URL")), QStringLiteral("rtsp://127.0.0.1:9/sub"));
    const CaptureChoices &choices = station->cameras().slot(0).capture().choices;
    EXPECT_EQ(choices.container, RecordingContainer::Mp4);
    EXPECT_EQ(choices.subStreamUrl, QStringLiteral("rtsp://127.0.0.1:9/sub"));

    c.containerCombo->setCurrentText(QStringLiteral("AVI"));
    c.subStreamEdit->clear();
    answers = {true};
    select(0);  // the page fills from the profile again
    EXPECT_EQ(c.containerCombo->currentText(), QStringLiteral("MP4"));
    EXPECT_EQ(c.subStreamEdit->text(), QStringLiteral("rtsp://127.0.0.1:9/sub"));

    // A sub-stream's login is stored but never shown, and kept when the address is edited.
    c.subStreamEdit->setText(QStringLiteral("rtsp://cam:se%2Fcret@127.0.0.1:9/sub"));
    page().saveCamera();
    answers = {true};
    select(0);
    EXPECT_EQ(c.subStreamEdit->text(), QStringLiteral("rtsp://127.0.0.1:9/sub"));
    c.subStreamEdit->setText(QStringLiteral("rtsp://127.0.0.1:9/sub2"));
    page().saveCamera();
    EXPECT_EQ(storedProfile(0).value(QStringLiteral("V_SUB_URL")), QStringLiteral("rtsp://cam:se%2Fcret@127.0.0.1:9/sub2"));
}

TEST_F(CameraPageTest, NetworkCamerasAreAddedEditedInPlaceAndKeptWhileAProfileHoldsThem) {
    start({quickCamera(), quickCamera()}, {{0, liveProfile(0, QStringLiteral("V_NAME=Test camera 0\r\n"))}});
    const QString profileFolder = station->folders().profile();
    auto fill = [](const char *name, const char *url, const char *user, const char *password) {
        return [=](QDialog &d) {
            auto &form = dynamic_cast<NetworkCameraForm &>(d);
            if (!form.nameEdit->isReadOnly()) form.nameEdit->setText(QLatin1String(name));
            form.slotCombo->setCurrentIndex(-1);  // kept out of every slot: free to remove
            form.urlEdit->setText(QLatin1String(url));
            form.userEdit->setText(QLatin1String(user));
            form.passwordEdit->setText(QLatin1String(password));
            EXPECT_EQ(form.passwordEdit->echoMode(), QLineEdit::Password);
            return true;
        };
    };
    page().runDialog = fill("Porch", "rtsp://10.1.1.1/live", "admin", "pa:ss@1");
    page().addNetworkCamera();
    EXPECT_TRUE(sourcesText(*station).endsWith(QStringLiteral("Porch=rtsp://admin:pa%3Ass%401@10.1.1.1/live\r\n")));
    struct stat st{};
    ::stat(QFile::encodeName(profileFolder + QStringLiteral("sources.lst")).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
    const QComboBox *devices = page().controls().videoDeviceCombo;
    ASSERT_TRUE(waitUntil([&] { return devices->count() == 3; })) << "the list follows without a restart";
    EXPECT_EQ(devices->itemText(2), QStringLiteral("Porch"));

    // Edit: the form shows the address without the password; the entry keeps its place.
    page().controls().videoDeviceCombo->setCurrentIndex(2);
    page().runDialog = [](QDialog &d) {
        auto &form = dynamic_cast<NetworkCameraForm &>(d);
        EXPECT_EQ(form.urlEdit->text(), QStringLiteral("rtsp://10.1.1.1/live"));
        EXPECT_EQ(form.userEdit->text(), QStringLiteral("admin"));
        EXPECT_TRUE(form.nameEdit->isReadOnly()) << "profiles name their source";
        form.urlEdit->setText(QStringLiteral("rtsp://10.1.1.2/live"));
        return true;
    };
    page().editNetworkCamera();
    const QStringList lines = sourcesText(*station).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);  // the comment, two test cameras, the porch
    EXPECT_EQ(lines[3], QStringLiteral("Porch=rtsp://admin:pa%3Ass%401@10.1.1.2/live"));

    // Removal: refused while camera 0 names its source, done for the unused porch.
    page().controls().videoDeviceCombo->setCurrentIndex(0);
    page().removeNetworkCamera();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(msg("msg_source_in_use") + QStringLiteral("C0")));
    ASSERT_TRUE(waitUntil([&] { return devices->count() == 3; }));
    page().controls().videoDeviceCombo->setCurrentIndex(2);
    page().removeNetworkCamera();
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
        form.nameEdit->setText(QStringLiteral("Gate"));
        form.urlEdit->setText(splitUrlCredentials(server.url(QStringLiteral("x"), QStringLiteral("y"))).address);
        form.userEdit->setText(QStringLiteral("admin"));
        form.passwordEdit->setText(QLatin1String(c.password));
        bool finished = false, ok = false;
        QObject::connect(&form, &NetworkCameraForm::testFinished, [&](bool good) {
            finished = true;
            ok = good;
        });
        form.testSourceButton->click();
        EXPECT_FALSE(form.testSourceButton->isEnabled()) << "one try at a time";
        ASSERT_TRUE(waitUntil([&] { return finished; }, 12000));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(!form.pictureLabel->pixmap().isNull(), c.ok);
        if (c.stateKey) {
            EXPECT_EQ(form.stateLabel->text(), msg(c.stateKey));
        }
        EXPECT_FALSE(form.stateLabel->text().contains(QLatin1String(c.password)));
        EXPECT_TRUE(form.testSourceButton->isEnabled());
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
        offered = form.slotCombo->currentIndex();
        slotShown = !form.slotCombo->isHidden();
        form.nameEdit->setText(QStringLiteral("Gate"));
        form.urlEdit->setText(QStringLiteral("synthetic:size=320x240&fps=10&jpeg=1&scene=checker"));
        return true;
    };
    page().addNetworkCamera();
    EXPECT_TRUE(slotShown);
    EXPECT_EQ(offered, 1) << "slot 0 has a profile: the first free one is 1";

    CameraSlot &gate = station->cameras().slot(1);
    ASSERT_TRUE(waitUntil([&] { return gate.capture().isConnected(); }, 10000));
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
    EXPECT_EQ(view->control(), &gate.capture());
    ASSERT_TRUE(waitUntil([&] { return paintsAPicture(*view); }, 10000)) << "no picture in the tile";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

}  // namespace vc
