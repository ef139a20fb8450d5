// A recording turned into fragmented MP4 for a browser: H.264 copied picture for picture,
// Motion JPEG and XviD encoded to H.264, a seek starting at the key frame before the time,
// a client that leaves freeing the work.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThreadPool>
#include <QTemporaryDir>

#include "media_recordings.h"
#include "web/playback_pipeline.h"
#include "web/playback_stream.h"

namespace vc {
namespace {

using test::readMedia;
using test::ReadMedia;
using test::stationRecording;

// The whole MP4 the pipeline makes of `file` from `start`, written to a file of `dir`.
QString remux(const QString &file, double start, QTemporaryDir &dir, double *began = nullptr,
              bool *transcoded = nullptr) {
    QByteArray bytes;
    PlaybackPipeline pipeline;
    if (!pipeline.open(file, start, [&](const char *d, int n) { bytes.append(d, n); })) {
        ADD_FAILURE() << pipeline.error().toStdString();
        return {};
    }
    PlaybackPipeline::Step step;
    while ((step = pipeline.step()) == PlaybackPipeline::Step::More) {}
    EXPECT_EQ(step, PlaybackPipeline::Step::End) << pipeline.error().toStdString();
    if (began) *began = pipeline.startSeconds();
    if (transcoded) *transcoded = pipeline.transcodes();
    const QString out = dir.filePath(QStringLiteral("out-%1.mp4").arg(start));
    QFile f(out);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return out;
}

QString h264Recording() {
    const QString file = stationRecording(QStringLiteral("H.264"));
    return file;
}

TEST(Playback, AnH264RecordingIsCopiedIntoFragmentedMp4PictureForPicture) {
    const QString file = h264Recording();
    if (file.isEmpty()) GTEST_SKIP() << "no H.264 here";
    QTemporaryDir dir;
    bool transcoded = true;
    const ReadMedia source = readMedia(file);
    const ReadMedia out = readMedia(remux(file, 0, dir, nullptr, &transcoded));
    ASSERT_TRUE(source.ok && out.ok);
    EXPECT_FALSE(transcoded);
    EXPECT_EQ(out.codec, "h264");
    EXPECT_EQ(out.width, source.width);
    ASSERT_GE(source.packets.size(), 50u) << "the recording is long enough to mean something";
    ASSERT_EQ(out.packets.size(), source.packets.size());
    for (size_t i = 0; i < source.packets.size(); ++i) {
        const auto a = test::h264Slices(source.packets[i].data), b = test::h264Slices(out.packets[i].data);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a, b) << "picture " << i << " was changed";
        EXPECT_EQ(out.packets[i].key, source.packets[i].key) << i;
    }
    EXPECT_NEAR(out.duration, source.duration, 1.0 / test::kClipRate + 1e-3);
    EXPECT_TRUE(out.packets.front().key);
}

// A seek starts at the last key frame at or before the time (the last one for a time past
// the end): its first picture is that key frame's, its times begin at zero.
TEST(Playback, ASeekStartsAtTheKeyFrameAtOrBeforeTheTime) {
    const QString file = h264Recording();
    if (file.isEmpty()) GTEST_SKIP() << "no H.264 here";
    const ReadMedia source = readMedia(file);
    ASSERT_TRUE(source.ok);
    std::vector<size_t> keys;
    for (size_t i = 0; i < source.packets.size(); ++i)
        if (source.packets[i].key) keys.push_back(i);
    ASSERT_GE(keys.size(), 3u);
    // Within one key frame interval of the clip (the camera's own GOP).
    const double gop = test::kClipKeyFrameSeconds + 1.0 / test::kClipRate;
    QTemporaryDir dir;
    for (const double t : {0.0, 0.5, source.packets[keys[1]].seconds, source.packets[keys[2]].seconds - 0.04, 2.5, 1000.0}) {
        SCOPED_TRACE(t);
        size_t expected = keys.front();
        for (size_t k : keys)
            if (source.packets[k].seconds <= t + 1e-6) expected = k;
        double began = -1;
        const ReadMedia out = readMedia(remux(file, t, dir, &began));
        ASSERT_TRUE(out.ok);
        ASSERT_FALSE(out.packets.empty());
        EXPECT_EQ(test::h264Slices(out.packets.front().data), test::h264Slices(source.packets[expected].data));
        EXPECT_NEAR(began, source.packets[expected].seconds, 1e-3);
        EXPECT_LE(began, t + 1e-6);
        if (t < source.duration) EXPECT_GT(began, t - gop);
        EXPECT_NEAR(out.packets.front().seconds, 0, 1e-3);
        EXPECT_EQ(out.packets.size(), source.packets.size() - expected);
    }
}

struct EncodedCase {
    const char *codecName;
    const char *sourceCodec;
};

class PlaybackEncoded : public ::testing::TestWithParam<EncodedCase> {};

// Recordings a browser cannot play as they are come as H.264 in the same MP4: every
// picture, the same length.
TEST_P(PlaybackEncoded, IsEncodedToH264WithEveryPicture) {
    const EncodedCase c = GetParam();
    const QString file = stationRecording(QString::fromLatin1(c.codecName));
    if (file.isEmpty() || test::codecIndex(QStringLiteral("H.264")) < 0) GTEST_SKIP() << "no encoder here";
    const ReadMedia source = readMedia(file);
    ASSERT_TRUE(source.ok);
    EXPECT_EQ(source.codec, c.sourceCodec);
    QTemporaryDir dir;
    bool transcoded = false;
    const QString outFile = remux(file, 0, dir, nullptr, &transcoded);
    const ReadMedia out = readMedia(outFile);
    ASSERT_TRUE(out.ok);
    EXPECT_TRUE(transcoded);
    EXPECT_EQ(out.codec, "h264");
    EXPECT_EQ(out.width, source.width);
    EXPECT_EQ(out.height, source.height);
    ASSERT_GE(source.packets.size(), 50u);
    EXPECT_EQ(out.packets.size(), source.packets.size());
    EXPECT_NEAR(out.duration, source.duration, 1.0 / test::kClipRate + 1e-3);
    const test::Probe decoded = test::probe(outFile);
    EXPECT_EQ(decoded.framesRead, int(source.packets.size())) << "every picture decodes";
    EXPECT_TRUE(decoded.errors.isEmpty()) << decoded.errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Codecs, PlaybackEncoded,
                         ::testing::Values(EncodedCase{"Motion JPEG", "mjpeg"}, EncodedCase{"XviD MPEG-4 Codec", "mpeg4"}),
                         [](const ::testing::TestParamInfo<EncodedCase> &info) { return std::string(info.param.sourceCodec); });

// The device gives the pipeline's bytes in order, made on the pool as they are read.
TEST(PlaybackStream, GivesTheWholeMp4AsItIsRead) {
    const QString file = h264Recording();
    if (file.isEmpty()) GTEST_SKIP() << "no H.264 here";
    QTemporaryDir dir;
    QFile whole(remux(file, 1.5, dir));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray expected = whole.readAll();

    PlaybackStream stream(file, 1.5, {16 * 1024, 32 * 1024});
    QByteArray got;
    QObject::connect(&stream, &QIODevice::readyRead, [&] { got += stream.readAll(); });
    ASSERT_TRUE(test::waitFor([&] { return stream.atEnd(); }, 20000));
    got += stream.readAll();
    EXPECT_FALSE(stream.failed());
    EXPECT_NEAR(stream.startSeconds(), 1.0, 0.05);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// A client that stops reading stops the work at the high-water mark; one that leaves frees
// the file and codecs.
TEST(PlaybackStream, ASlowClientBoundsTheBufferAndALeavingOneFreesTheWork) {
    const QString file = h264Recording();
    if (file.isEmpty()) GTEST_SKIP() << "no H.264 here";
    const int pipelinesBefore = PlaybackPipeline::liveCount();
    const qint64 high = 8 * 1024;
    auto stream = std::make_unique<PlaybackStream>(file, 0, PlaybackStream::Limits{4 * 1024, high});
    ASSERT_TRUE(test::waitFor([&] { return stream->bytesAvailable() >= high; }, 10000));
    QTest::qWait(300);
    // Stopped at the mark, at most one fragment (a second of this small clip) above it.
    const qint64 held = stream->bytesAvailable();
    EXPECT_LT(held, high + 200 * 1024);
    EXPECT_FALSE(stream->atEnd());
    EXPECT_EQ(PlaybackPipeline::liveCount(), pipelinesBefore + 1);
    EXPECT_EQ(PlaybackStream::openCount(), 1);
    // The client reads a little and leaves.
    stream->read(high);
    stream.reset();
    EXPECT_EQ(PlaybackStream::openCount(), 0);
    EXPECT_TRUE(test::waitFor([&] { return PlaybackPipeline::liveCount() == pipelinesBefore; }, 5000));
    EXPECT_TRUE(PlaybackStream::pool().waitForDone(5000));
}

TEST(PlaybackStream, AFileThatIsNoRecordingFailsWithAReason) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.avi"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("this is not a video\n");
    f.close();
    PlaybackStream stream(file, 0);
    ASSERT_TRUE(test::waitFor([&] { return stream.atEnd(); }, 5000));
    EXPECT_TRUE(stream.failed());
    QTest::qWait(50);
    EXPECT_FALSE(stream.errorString().isEmpty());
    EXPECT_EQ(stream.readAll(), QByteArray());
}

}  // namespace
}  // namespace vc
