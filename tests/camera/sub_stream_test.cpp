// A camera with a sub-stream (two mounts of one RTSP server): the recording copies the main
// stream's packets at their full size, the motion measure, the tile and the live stream
// take the sub-stream's pictures, and a scene moving on the sub-stream raises motion.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "capture_test_support.h"
#include "sub_stream_camera.h"
#include "support/rtsp_test_server.h"

namespace vc {

using test::waitFor;
using testing::RtspTestServer;

TEST(SubStream, TheRecordingCopiesTheMainStreamWhileMotionRunsOnTheSubStream) {
    if (test::codecIndex(QStringLiteral("H.264")) < 0) GTEST_SKIP() << "no H.264 choice here";
    QTemporaryDir dir;
    const QString moving = dir.filePath(QStringLiteral("moving"));
    // Main 1920 x 1080 at 10 fps, sub 640 x 360 at 5: the worker sees half as many sub-stream
    // pictures as the file gets main-stream packets.
    RtspTestServer server(QStringLiteral("admin"), QStringLiteral("pw"), RtspTestServer::Auth::Basic, 10,
                          RtspTestServer::Codec::H264);
    server.setMainSize(QSize(1920, 1080));
    server.addSubStream(QSize(640, 360), 5, moving);
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    test::ProfileFolder profile({QStringLiteral("Cam=") + server.url(QStringLiteral("admin"), QStringLiteral("pw"))});
    CaptureControl control(QStringLiteral("V0"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("H.264"));
    control.choices.container = RecordingContainer::Mp4;
    control.choices.subStreamUrl = server.subUrl(QStringLiteral("admin"), QStringLiteral("pw"));
    control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return !control.motionMeasureSize().isEmpty(); }, 20000));
    EXPECT_EQ(control.motionMeasureSize(), QSize(640, 360));
    EXPECT_EQ(control.videoFormat(), QSize(640, 360)) << "the pictures shown are the sub-stream's";

    const QString file = profile.file(QStringLiteral("rec.mp4"));
    control.setCapFilename(file);
    ASSERT_TRUE(control.startCapture());
    ASSERT_TRUE(waitFor([&] { return control.captureStats().framesWritten >= 10; }, 20000));
    const CaptureStats before = control.captureStats();
    int still = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 2000) {
        still = std::max(still, control.motionLevelNow());
        QTest::qWait(50);
    }
    // The sub-stream's scene moves; the main stream's stays still.
    QFile(moving).open(QIODevice::WriteOnly);
    int movingLevel = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            movingLevel = std::max(movingLevel, control.motionLevelNow());
            return movingLevel > still + 10;
        },
        10000))
        << "still " << still << ", moving " << movingLevel;
    QFile::remove(moving);
    const CaptureStats during = control.captureStats();
    control.stopCapture();
    QTest::qWait(300);
    const CaptureStats stats = control.captureStats();
    control.setConnected(false);
    QTest::qWait(300);

    EXPECT_EQ(stats.framesCopied, stats.framesWritten) << "the main stream's own packets";
    // Only sub-stream pictures are decoded: about half as many as main-stream packets written.
    const int64_t decoded = during.framesDecoded - before.framesDecoded;
    const int64_t written = during.framesWritten - before.framesWritten;
    EXPECT_GT(written, 20);
    EXPECT_LT(decoded, written * 3 / 4) << "decoded " << decoded << ", written " << written;
    const test::Probe p = test::probe(file);
    ASSERT_TRUE(p.ok) << p.errors.toStdString();
    EXPECT_EQ(p.videoCodec, QLatin1String("h264"));
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    EXPECT_GE(p.framesRead, stats.framesWritten);
}

// The main stream is decoded only while someone asks for full pictures (a still, a large
// view): then its pictures are the camera's latest, from its next key frame on; when the
// time asked for has passed the sub-stream's pictures come back. Motion stays on the
// sub-stream throughout.
TEST(SubStream, FullPicturesComeFromTheMainStreamOnlyWhileAskedFor) {
    test::SubStreamCamera camera;
    ASSERT_TRUE(camera.start()) << camera.server.why().toStdString();
    CaptureControl &control = *camera.control;
    const QSize sub = test::SubStreamCamera::kSub, main = test::SubStreamCamera::kMain;
    control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return control.frameImage().size() == sub; }, 20000));
    QTest::qWait(1500);
    EXPECT_EQ(control.frameImage().size(), sub) << "nobody asked: the sub-stream's pictures";

    control.askFullPictures(2500);
    ASSERT_TRUE(waitFor([&] { return control.frameImage().size() == main; }, 5000));
    EXPECT_EQ(control.motionMeasureSize(), sub);
    EXPECT_EQ(control.videoFormat(), sub) << "masks keep the sub-stream's grid";
    ASSERT_TRUE(waitFor([&] { return control.frameImage().size() == sub; }, 8000)) << "the time asked for has passed";
    control.setConnected(false);
}

// Losing either stream is losing the camera: the signal is lost, and the camera comes back
// (both streams) with the stream's server. Main and sub-stream come from two servers here.
TEST(SubStream, LosingEitherStreamIsALostSourceThatComesBack) {
    RtspTestServer main(QStringLiteral("admin"), QStringLiteral("pw"), RtspTestServer::Auth::Basic, 10,
                        RtspTestServer::Codec::Jpeg);
    RtspTestServer sub(QStringLiteral("admin"), QStringLiteral("pw"), RtspTestServer::Auth::Basic, 10,
                       RtspTestServer::Codec::Jpeg);
    sub.setMainSize(QSize(160, 120));
    ASSERT_TRUE(main.start()) << main.why().toStdString();
    ASSERT_TRUE(sub.start()) << sub.why().toStdString();
    test::ProfileFolder profile({QStringLiteral("Cam=") + main.url(QStringLiteral("admin"), QStringLiteral("pw"))});
    CaptureControl control(QStringLiteral("V0"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.choices.subStreamUrl = sub.url(QStringLiteral("admin"), QStringLiteral("pw"));
    QSignalSpy lost(&control, &CaptureControl::signalLost), restored(&control, &CaptureControl::signalRestored);
    control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return control.motionMeasureSize() == QSize(160, 120); }, 20000));
    int times = 0;
    for (RtspTestServer *server : {&main, &sub}) {
        SCOPED_TRACE(server == &main ? "main stream" : "sub-stream");
        ++times;
        server->stop();
        ASSERT_TRUE(waitFor([&] { return lost.count() == times; }, 15000));
        EXPECT_TRUE(control.isSignalLost());
        ASSERT_TRUE(server->start()) << server->why().toStdString();
        ASSERT_TRUE(waitFor([&] { return restored.count() == times; }, 15000));
        const int64_t decoded = control.captureStats().framesDecoded;
        EXPECT_TRUE(waitFor([&] { return control.captureStats().framesDecoded > decoded + 5; }, 10000));
    }
    control.setConnected(false);
}

// A sub-stream address that cannot be opened keeps the camera from opening, told as a
// source problem like any camera that cannot be opened.
TEST(SubStream, AnUnopenableSubStreamIsASourceProblem) {
    RtspTestServer server(QStringLiteral("admin"), QStringLiteral("pw"), RtspTestServer::Auth::Basic, 10,
                          RtspTestServer::Codec::Jpeg);
    server.addSubStream(QSize(160, 120), 10, QString());
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    struct Case {
        QString url;
        SourceProblem problem;
    };
    const QString sub = server.subUrl(QStringLiteral("admin"), QStringLiteral("pw"));
    for (const Case &c : {Case{server.subUrl(QStringLiteral("admin"), QStringLiteral("wrong")), SourceProblem::WrongCredentials},
                          Case{QString(sub).replace(QStringLiteral("/sub"), QStringLiteral("/nothing")),
                               SourceProblem::NotFound}}) {
        SCOPED_TRACE(c.url.toStdString());
        test::ProfileFolder profile({QStringLiteral("Cam=") + server.url(QStringLiteral("admin"), QStringLiteral("pw"))});
        CaptureControl control(QStringLiteral("V0"), profile.devices());
        control.choices.videoDeviceIndex = 0;
        control.choices.subStreamUrl = c.url;
        control.setConnected(true);
        ASSERT_TRUE(waitFor([&] { return control.sourceProblem() != SourceProblem::None; }, 20000));
        EXPECT_EQ(control.sourceProblem(), c.problem);
        EXPECT_TRUE(control.isSignalLost());
        EXPECT_TRUE(control.motionMeasureSize().isEmpty()) << "no picture from the main stream alone";
        control.setConnected(false);
    }
}

}  // namespace vc
