// A password-protected RTSP camera (GStreamer's RTSP server): the right user and password
// bring pictures, a wrong one is told in plain words while the control keeps retrying; a
// camera's own frame rate, measured from its first pictures, goes into its recordings.
#include <gtest/gtest.h>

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
TEST(RtspSource, ARecordingHasTheCamerasOwnFrameRate) {
    struct Case {
        RtspTestServer::Codec codec;
        const char *recording, *codecName;
    };
    for (const Case &c : {Case{RtspTestServer::Codec::Jpeg, "Motion JPEG", "mjpeg"},
                          Case{RtspTestServer::Codec::H264, "H.264", "h264"}}) {
        SCOPED_TRACE(c.recording);
        RtspTestServer server(QStringLiteral("admin"), QStringLiteral("pw"), RtspTestServer::Auth::Basic, 10, c.codec);
        ASSERT_TRUE(server.start()) << server.why().toStdString();
        test::ProfileFolder profile({QStringLiteral("Cam=") + server.url(QStringLiteral("admin"), QStringLiteral("pw"))});
        CaptureControl control(QStringLiteral("V0"), profile.devices());
        control.choices.videoDeviceIndex = 0;
        control.choices.videoCodecIndex = test::codecIndex(QLatin1String(c.recording));
        ASSERT_GE(control.choices.videoCodecIndex, 0);
        const QString file = profile.file(QStringLiteral("rec.avi"));
        control.setConnected(true);
        control.setCapFilename(file);
        ASSERT_TRUE(control.startCapture());
        ASSERT_TRUE(waitFor([&] { return control.captureStats().framesWritten >= 15; }, 15000));
        control.stopCapture();
        QTest::qWait(200);
        const auto stats = control.captureStats();
        control.setConnected(false);
        QTest::qWait(300);

        EXPECT_EQ(stats.framesCopied, stats.framesWritten) << "the camera's own packets";
        const test::Probe p = test::probe(file);
        ASSERT_TRUE(p.ok) << p.errors.toStdString();
        EXPECT_EQ(p.videoCodec, QLatin1String(c.codecName));
        EXPECT_EQ(p.width, 320);
        EXPECT_EQ(p.height, 240);
        EXPECT_NEAR(p.frameRate, 10.0, 0.5);
        EXPECT_EQ(p.framesRead, p.framesHeader) << "every frame reads back";
        EXPECT_TRUE(p.errors.isEmpty()) << p.errors.toStdString();
    }
}

}  // namespace vc
