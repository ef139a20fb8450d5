// A password-protected RTSP camera (GStreamer's RTSP server): the right user and password
// bring pictures, a wrong one is told in plain words while the control keeps retrying; a
// camera's own frame rate, measured from its first pictures, goes into its recordings.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>

#include "capture_test_support.h"
#include "support/rtsp_test_server.h"

namespace vc {

using test::waitFor;
using testing::RtspTestServer;

TEST(RtspSource, TheRightPasswordBringsPicturesAWrongOneIsToldInPlainWords) {
    for (const auto auth : {RtspTestServer::Auth::Basic, RtspTestServer::Auth::Digest}) {
        SCOPED_TRACE(auth == RtspTestServer::Auth::Basic ? "Basic" : "Digest");
        RtspTestServer server(QStringLiteral("admin"), QStringLiteral("s3cr3t-Pw"), auth);
        ASSERT_TRUE(server.start()) << "the RTSP test server needs python3-gi, gir1.2-gst-rtsp-server-1.0, "
                                       "gstreamer1.0-plugins-base and -good: "
                                    << server.why().toStdString();
        test::ProfileFolder profile({QStringLiteral("Right=") + server.url(QStringLiteral("admin"), QStringLiteral("s3cr3t-Pw")),
                                     QStringLiteral("Password=") + server.url(QStringLiteral("admin"), QStringLiteral("wrong")),
                                     QStringLiteral("User=") + server.url(QStringLiteral("root"), QStringLiteral("s3cr3t-Pw"))});
        for (int device : {1, 2}) {
            CaptureControl control(QStringLiteral("V%1").arg(device), profile.devices());
            control.choices.videoDeviceIndex = device;
            QSignalSpy changed(&control, &CaptureControl::sourceProblemChanged);
            control.setConnected(true);
            ASSERT_TRUE(waitFor([&] { return changed.count() == 1; }, 10000));
            EXPECT_EQ(control.sourceProblem(), SourceProblem::WrongCredentials);
            EXPECT_EQ(sourceProblemText(control.sourceProblem()), QStringLiteral("wrong user name or password"));
            EXPECT_FALSE(control.sourceProblemDetail().contains(QLatin1String("s3cr3t-Pw")));
            EXPECT_TRUE(control.isSignalLost());
            QTest::qWait(1500);  // the retry after a second meets the same answer: no new change
            EXPECT_EQ(changed.count(), 1);
            EXPECT_EQ(control.captureStats().framesDecoded, 0);
            control.setConnected(false);
        }
        CaptureControl control(QStringLiteral("V0"), profile.devices());
        control.choices.videoDeviceIndex = 0;
        control.setConnected(true);
        ASSERT_TRUE(waitFor([&] { return control.captureStats().framesDecoded > 10; }, 10000));
        EXPECT_EQ(control.videoFormat(), QSize(320, 240));
        EXPECT_EQ(control.sourceProblem(), SourceProblem::None);
        control.setConnected(false);
    }
}

// The rate is measured from a camera's first few pictures, not assumed: a camera sending
// 10 pictures a second recorded as 25 would play two and a half times too fast. An H.264
// camera whose description carries its parameter sets starts without the long probe; its
// recording must still read back whole.
// Each camera's own packets go into the file at its own rate, in the container chosen, or
// in MP4 where AVI cannot carry them (H.265); the motion measure decodes every codec.
TEST(RtspSource, ARecordingHasTheCamerasOwnFrameRate) {
    struct Case {
        RtspTestServer::Codec codec;
        const char *recording, *codecName;
        RecordingContainer chosen, written;
    };
    const auto avi = RecordingContainer::Avi, mp4 = RecordingContainer::Mp4;
    const Case cases[] = {
        {RtspTestServer::Codec::Jpeg, "Motion JPEG", "mjpeg", avi, avi},
        {RtspTestServer::Codec::H264, "H.264", "h264", avi, avi},
        {RtspTestServer::Codec::H264, "H.264", "h264", mp4, mp4},
        {RtspTestServer::Codec::Jpeg, "Motion JPEG", "mjpeg", mp4, mp4},
        {RtspTestServer::Codec::H265, "H.264", "hevc", mp4, mp4},
        {RtspTestServer::Codec::H265, "H.264", "hevc", avi, mp4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.codecName) + " chosen into " + containerText(c.chosen).toStdString());
        RtspTestServer server(QStringLiteral("admin"), QStringLiteral("pw"), RtspTestServer::Auth::Basic, 10, c.codec);
        ASSERT_TRUE(server.start()) << server.why().toStdString();
        test::ProfileFolder profile({QStringLiteral("Cam=") + server.url(QStringLiteral("admin"), QStringLiteral("pw"))});
        CaptureControl control(QStringLiteral("V0"), profile.devices());
        control.choices.videoDeviceIndex = 0;
        control.choices.videoCodecIndex = test::codecIndex(QLatin1String(c.recording));
        control.choices.container = c.chosen;
        ASSERT_GE(control.choices.videoCodecIndex, 0);
        QSignalSpy overridden(&control, &CaptureControl::containerOverridden);
        QSignalSpy opened(&control, &CaptureControl::fileOpened);
        const QString asked = profile.file(QStringLiteral("rec") + containerSuffix(c.chosen));
        const QString file = withContainerSuffix(asked, c.written);
        control.setConnected(true);
        control.setCapFilename(asked);
        ASSERT_TRUE(control.startCapture());
        int motion = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                motion = std::max(motion, control.motionLevelNow());
                return control.captureStats().framesWritten >= 15;
            },
            15000));
        EXPECT_EQ(control.capFilename(), file) << "the name written, from the open on";
        control.stopCapture();
        QTest::qWait(200);
        const auto stats = control.captureStats();
        control.setConnected(false);
        QTest::qWait(300);

        EXPECT_EQ(stats.framesCopied, stats.framesWritten) << "the camera's own packets";
        EXPECT_GT(motion, 0) << "the moving ball is measured";
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.first().at(0).toString(), file);
        ASSERT_EQ(overridden.count(), c.chosen == c.written ? 0 : 1);
        if (c.chosen != c.written) EXPECT_EQ(overridden.first().at(1).toString(), QLatin1String(c.codecName));
        EXPECT_FALSE(c.chosen != c.written && QFileInfo::exists(asked)) << "nothing under the name asked";
        const test::Probe p = test::probe(file);
        ASSERT_TRUE(p.ok) << p.errors.toStdString();
        EXPECT_EQ(p.videoCodec, QLatin1String(c.codecName));
        EXPECT_EQ(p.width, 320);
        EXPECT_EQ(p.height, 240);
        EXPECT_NEAR(p.frameRate, 10.0, 0.5);
        EXPECT_GE(p.framesRead, stats.framesWritten) << "every frame reads back";
        if (c.written == avi) EXPECT_EQ(p.framesRead, p.framesHeader) << "every frame reads back";
        EXPECT_TRUE(p.errors.isEmpty()) << p.errors.toStdString();
    }
}

}  // namespace vc
