// A capture whose encoder is writing when the disk runs full: the write fails inside the
// encoder's own packet loop, and the capture must end with a complete file rather than
// take the station down. Encoded codecs that fill a 2 MB tmpfs within seconds (root, to
// mount it); the fault lies in the packet loop every encoder shares. Both containers: the
// space reserved ahead holds the AVI index and the MP4's closing fragment alike.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QSignalSpy>

#include "camera/capture_test_support.h"

namespace vc::test {
namespace {

class FullDiskWhileEncoding : public ::testing::TestWithParam<std::tuple<const char *, const char *>> {};

TEST_P(FullDiskWhileEncoding, EndsAsDiskFullWithAPlayableFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs (mount -t tmpfs -o size=2m)";
    const QString codec = QLatin1String(std::get<0>(GetParam()));
    const RecordingContainer container = containerNamed(QLatin1String(std::get<1>(GetParam())));
    const int codecIndex = test::codecIndex(codec);
    if (codecIndex < 0) GTEST_SKIP() << "no encoder for " << codec.toStdString() << " here";
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=2m"), 0);
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{mountPoint};

    test::ProfileFolder profile({QStringLiteral("Cam=synthetic:size=640x480&fps=25&jpeg=1&noise=8")});
    CaptureControl control(QStringLiteral("V6"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.choices.videoCodecIndex = codecIndex;
    control.choices.container = container;
    // A time stamp: the pictures are drawn on and encoded, never copied.
    control.setTextOverlay(0, QStringLiteral("TIME"), 4, 4, QStringLiteral("Sans"), 10, 0xFFFFFF, 0);
    QSignalSpy ended(&control, &CaptureControl::captureEnd);
    control.setConnected(true);
    const QString file = mountPoint + QStringLiteral("/full") + containerSuffix(container);
    control.setCapFilename(file);
    ASSERT_TRUE(control.startCapture());
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }, 30000));
    EXPECT_EQ(ended.first().at(0).value<CaptureEndReason>(), CaptureEndReason::DiskFull);
    EXPECT_FALSE(control.isCapturing());
    const Probe p = probe(file);
    ASSERT_TRUE(p.ok) << p.errors.toStdString();
    EXPECT_GT(p.framesRead, 0);
    control.setConnected(false);
    QTest::qWait(200);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FullDiskWhileEncoding,
                         ::testing::Combine(::testing::Values("Motion JPEG", "XviD MPEG-4 Codec"),
                                            ::testing::Values("AVI", "MP4")),
                         [](const auto &info) {
                             std::string name;
                             for (const char *c = std::get<0>(info.param); *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name + std::get<1>(info.param);
                         });

}  // namespace
}  // namespace vc::test
