// An H.264 camera recorded with the "H.264" codec: the file takes the camera's own packets,
// begins at a key frame and reads with every frame.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "capture_test_support.h"

namespace vc {
namespace {

using test::probe;
using test::waitFor;

// Flags of the file's video packets in order ("K__" for a key frame).
QStringList packetFlags(const QString &file) {
    // ffprobe runs to completion with one flags field per packet per line. If it is missing or
    // fails, the output is empty, and the caller's ASSERT on a non-empty list catches that.
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                        QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("packet=flags"),
                                        QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    p.waitForFinished(60000);
    // SkipEmptyParts drops the empty piece after the final newline, so the list holds exactly one
    // entry per packet.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(H264Copy, AnH264CameraIsRecordedAsItsOwnPacketsFromAKeyFrame) {
    const int codec = test::codecIndex(QStringLiteral("H.264"));
    // codecIndex gives a negative index when no encoder by that name is offered, and the test is
    // then skipped rather than failed.
    if (codec < 0) GTEST_SKIP() << "no H.264 encoder here";
    QTemporaryDir dir;
    // The camera: H.264 in start codes, a key frame every second, as network cameras send.
    const QString clip = dir.filePath(QStringLiteral("camera.avi"));
    // At 25 pictures a second, -g 25 puts a key frame every 25 frames, that is, once a second. -bf
    // 0 rules out B-frames, and d=6 makes 150 frames in all.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=s=320x240:r=25:d=6"), QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-bf"),
                                 QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}),
              0);
    test::SingleCamera cam(clip);
    cam.control.choices.videoCodecIndex = codec;
    cam.control.setConnected(true);
    // More than ten decoded frames shows the camera is running before the recording starts.
    ASSERT_TRUE(waitFor([&] { return cam.control.captureStats().framesDecoded > 10; }, 10000));
    const QString file = cam.profile.file(QStringLiteral("rec.avi"));
    cam.control.setCapFilename(file);
    ASSERT_TRUE(cam.control.startCapture());
    // At 25 frames a second, 2.5 s is about 62 frames. Even if the file waits up to a second for
    // the next key frame, that leaves more than the 30 copied frames required below.
    QTest::qWait(2500);
    cam.control.stopCapture();
    QTest::qWait(200);
    const auto stats = cam.control.captureStats();
    // Stats are taken before disconnecting, so they describe the finished recording.
    cam.control.setConnected(false);
    QTest::qWait(300);

    EXPECT_GE(stats.framesCopied, 30) << "the camera's packets went into the file";
    // Written equal to copied means every frame in the file was a camera packet and none passed
    // through an encoder.
    EXPECT_EQ(stats.framesCopied, stats.framesWritten) << "nothing was encoded";
    const test::Probe p = probe(file);
    ASSERT_TRUE(p.ok) << p.errors.toStdString();
    EXPECT_EQ(p.videoCodec, "h264");
    EXPECT_EQ(p.videoTag, "H264");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.framesRead, stats.framesWritten) << "every frame reads";
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.toStdString();
    const QStringList flags = packetFlags(file);
    ASSERT_FALSE(flags.isEmpty());
    // ffprobe prints 'K' as the first flag character of a key-frame packet.
    EXPECT_TRUE(flags.first().startsWith(QLatin1Char('K'))) << "the file begins at a key frame";
}

}  // namespace
}  // namespace vc
