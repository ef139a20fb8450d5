// "Find cameras" in the add-camera dialog: the simulated ONVIF camera is found by
// discovery, its password entered, its main and sub-stream read into the form; OK places it
// in a slot whose profile holds both addresses and whose tile shows its picture, and it
// records its main stream by copy while motion is measured on its sub-stream. A wrong
// password is told in the dialog in words.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "camera/capture_test_support.h"
#include "camera/sources_file.h"
#include "camera_page_fixture.h"
#include "recording/recording_control.h"
#include "support/onvif_simulator.h"
#include "ui/capture_view.h"
#include "ui/network_camera_form.h"

namespace vc {

using testing::OnvifSimulator;
using testing::quickCamera;
using testing::liveProfile;
using testing::waitUntil;

namespace {

// Clicks "Find cameras", waits for the list, chooses its first camera and answers the
// login window; true once the form has read the streams or told why not.
bool findAndLogIn(NetworkCameraForm &form, const OnvifSimulator &camera, const QString &password) {
    DiscoveryOptions options;
    options.port = camera.discoveryPort();
    options.deadlineMs = 1500;
    form.setDiscoveryOptions(options);
    EXPECT_FALSE(form.findCamerasButton->isHidden()) << "offered when adding a camera";
    form.findCamerasButton->click();
    if (!waitUntil([&] { return form.findCamerasButton->isEnabled(); }, 8000)) return false;
    EXPECT_EQ(form.foundCamerasList->topLevelItemCount(), 1);
    if (form.foundCamerasList->topLevelItemCount() < 1) return false;
    const QTreeWidgetItem *row = form.foundCamerasList->topLevelItem(0);
    EXPECT_EQ(row->text(0), camera.deviceServiceUrl());
    EXPECT_EQ(row->text(1), QStringLiteral("Vigilcore Test Cameras"));
    EXPECT_EQ(row->text(2), QStringLiteral("SIM-1080"));

    form.chooseFoundCamera(0);
    QDialog *login = form.loginDialog();
    EXPECT_NE(login, nullptr);
    if (!login) return false;
    login->findChild<QLineEdit *>(QStringLiteral("E_net_login_user"))->setText(QStringLiteral("admin"));
    auto *pass = login->findChild<QLineEdit *>(QStringLiteral("E_net_login_pass"));
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    pass->setText(password);
    bool read = false;
    QObject::connect(&form, &NetworkCameraForm::streamsRead, &form, [&read] { read = true; });
    login->accept();
    return waitUntil([&] { return read; }, 15000);
}

}  // namespace

TEST_F(CameraPageTest, AFoundOnvifCameraIsPlacedWithItsMainAndSubStreamAndRecordsItsMainStream) {
    OnvifSimulator::Options longEnough;
    longEnough.seconds = 60;  // the clip plays through finding, placing, setting up and recording
    OnvifSimulator camera(longEnough);
    if (!camera.start()) GTEST_SKIP() << "the ONVIF simulator cannot run here: " << camera.why().toStdString();
    start({quickCamera()}, {{0, liveProfile(0)}});
    form->show();
    QString shownState;
    page().runDialog = [&](QDialog &d) {
        auto &dialog = dynamic_cast<NetworkCameraForm &>(d);
        EXPECT_TRUE(findAndLogIn(dialog, camera, QStringLiteral("secret")));
        shownState = dialog.stateLabel->text();
        const QString base = QStringLiteral("rtsp://127.0.0.1:%1/").arg(camera.rtspPort());
        EXPECT_EQ(dialog.urlEdit->text(), base + QStringLiteral("main"));
        EXPECT_EQ(dialog.subUrlEdit->text(), base + QStringLiteral("sub"));
        EXPECT_EQ(dialog.nameEdit->text(), QStringLiteral("Vigilcore Test Cameras SIM-1080"));
        dialog.nameEdit->setText(QStringLiteral("Drive"));
        return true;
    };
    page().addNetworkCamera();
    EXPECT_TRUE(shownState.contains(QStringLiteral("1920 x 1080")) && shownState.contains(QStringLiteral("640 x 360")))
        << shownState.toStdString();

    CameraSlot &drive = station->cameras().slot(1);
    ASSERT_TRUE(waitUntil([&] { return drive.capture().isConnected(); }, 20000));
    const QString base = QStringLiteral("rtsp://admin:secret@127.0.0.1:%1/").arg(camera.rtspPort());
    EXPECT_EQ(storedProfile(1).value(QStringLiteral("V_SUB_URL")), base + QStringLiteral("sub"));
    SourcesFile sources(station->folders().profile() + QStringLiteral("sources.lst"));
    ASSERT_TRUE(sources.load());
    ASSERT_FALSE(sources.entries().isEmpty());
    EXPECT_EQ(sources.entries().last().name, QStringLiteral("Drive"));
    EXPECT_EQ(sources.entries().last().url, base + QStringLiteral("main"));

    // The tile paints the camera's picture: the test clip has many colours.
    auto *view = form->tile(1)->findChild<CaptureView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return paintsAPicture(*view); }, 20000)) << "no picture in the tile";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();

    // Set to H.264 on the camera page, it measures motion on the small sub-stream and
    // records the main stream as the camera sends it, at full size.
    answers = {true};
    select(1);
    page().controls().videoCodecCombo->setCurrentText(QStringLiteral("H.264"));
    page().saveCamera();
    ASSERT_TRUE(waitUntil([&] { return drive.capture().motionMeasureSize() == QSize(640, 360); }, 20000))
        << "motion measured at " << drive.capture().motionMeasureSize().width() << " x "
        << drive.capture().motionMeasureSize().height();
    station->recording().toggleRecording(1);
    ASSERT_TRUE(waitUntil([&] { return drive.recording() && drive.capture().captureStats().framesWritten >= 20; }, 20000));
    const QString file = drive.capture().capFilename();
    station->recording().toggleRecording(1);
    ASSERT_TRUE(waitUntil([&] { return !drive.recording(); }));
    const test::Probe recorded = test::probe(file);
    EXPECT_EQ(recorded.videoCodec, QStringLiteral("h264")) << file.toStdString();
    EXPECT_EQ(recorded.width, 1920);
    EXPECT_EQ(recorded.height, 1080);
}

TEST_F(CameraPageTest, AWrongOnvifPasswordIsToldInTheDialog) {
    OnvifSimulator camera;
    if (!camera.start()) GTEST_SKIP() << "the ONVIF simulator cannot run here: " << camera.why().toStdString();
    start({quickCamera()}, {{0, liveProfile(0)}});
    page().runDialog = [&](QDialog &d) {
        auto &dialog = dynamic_cast<NetworkCameraForm &>(d);
        EXPECT_TRUE(findAndLogIn(dialog, camera, QStringLiteral("not-the-password")));
        const QString expected = msg("onvif_fail_password").replace(QStringLiteral("%1"), camera.deviceServiceUrl());
        EXPECT_EQ(dialog.stateLabel->text(), expected);
        EXPECT_FALSE(dialog.stateLabel->text().contains(QStringLiteral("not-the-password")));
        EXPECT_TRUE(dialog.urlEdit->text().isEmpty()) << "nothing filled in from a refused login";
        EXPECT_TRUE(dialog.subUrlEdit->text().isEmpty());
        return false;
    };
    page().addNetworkCamera();
}

}  // namespace vc
