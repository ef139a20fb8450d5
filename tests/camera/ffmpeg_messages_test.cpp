// FFmpeg's own messages reach the station's log with their camera, without credentials,
// rate-limited per camera, and without holding up the thread that logs them.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <pthread.h>
#include <thread>

#include "camera/capture/ffmpeg_messages.h"
#include "support/wait.h"

extern "C" {
#include <libavutil/log.h>
}

namespace vc {

namespace {

// Runs `work` on a thread named like a capture thread ("cam41:capture").
void onThread(const char *name, const std::function<void()> &work) {
    std::thread t([&] {
        pthread_setname_np(pthread_self(), name);
        work();
    });
    t.join();
}

QList<FfmpegLine> linesOf(const QSignalSpy &spy, const QString &camera) {
    QList<FfmpegLine> out;
    for (const auto &args : spy) {
        const auto line = args.at(0).value<FfmpegLine>();
        if (line.camera == camera) out << line;
    }
    return out;
}

}  // namespace

TEST(FfmpegMessages, ALineNamesItsCameraAndKeepsNoPassword) {
    FfmpegMessages messages;
    QSignalSpy spy(&messages, &FfmpegMessages::line);
    onThread("cam41:capture", [] {
        av_log(nullptr, AV_LOG_ERROR, "Connection to %s failed: %s\n", "rtsp://admin:s3cret@10.0.0.1:554/live",
               "Connection refused");
        av_log(nullptr, AV_LOG_WARNING, "one line ");
        av_log(nullptr, AV_LOG_WARNING, "in %d pieces\n", 2);
        av_log(nullptr, AV_LOG_INFO, "chatter below warnings stays out\n");
    });
    onThread("preview:capture", [] { av_log(nullptr, AV_LOG_ERROR, "from the setup page\n"); });
    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(spy, QStringLiteral("V41")).size() == 2; }));
    const auto lines = linesOf(spy, QStringLiteral("V41"));
    EXPECT_EQ(lines[0].text, QStringLiteral("Connection to rtsp://10.0.0.1:554/live failed: Connection refused"));
    EXPECT_EQ(lines[1].text, QStringLiteral("one line in 2 pieces"));
    for (const auto &l : lines) EXPECT_FALSE(l.limitReached);
    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(spy, QStringLiteral("Preview")).size() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(linesOf(spy, QStringLiteral("V41")).size(), 2) << "nothing below warnings";
}

TEST(FfmpegMessages, AFloodIsCutPerCameraWithOneNoticeAndDoesNotHoldUpTheThread) {
    FfmpegMessages messages;
    QSignalSpy spy(&messages, &FfmpegMessages::line);
    qint64 floodMs = 0;
    onThread("cam42:capture", [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 20000; ++i) av_log(nullptr, AV_LOG_ERROR, "damaged picture %d\n", i);
        floodMs = t.elapsed();
    });
    onThread("cam43:capture", [] { av_log(nullptr, AV_LOG_ERROR, "another camera is not cut\n"); });
    const int allowance = FfmpegMessages::kLinesPerMinute;
    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(spy, QStringLiteral("V42")).size() == allowance + 1; }));
    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(spy, QStringLiteral("V43")).size() == 1; }));
    QTest::qWait(100);
    const auto lines = linesOf(spy, QStringLiteral("V42"));
    ASSERT_EQ(lines.size(), allowance + 1);
    for (int i = 0; i < allowance; ++i) EXPECT_EQ(lines[i].text, QStringLiteral("damaged picture %1").arg(i));
    EXPECT_TRUE(lines.last().limitReached);
    EXPECT_TRUE(lines.last().text.isEmpty());
    EXPECT_LT(floodMs, 1000) << "20000 messages must cost the capture thread next to nothing";
}

TEST(FfmpegMessages, TheNewestReceiverGetsTheLinesUntilItGoes) {
    FfmpegMessages first;
    QSignalSpy firstSpy(&first, &FfmpegMessages::line);
    {
        FfmpegMessages second;
        QSignalSpy secondSpy(&second, &FfmpegMessages::line);
        onThread("cam44:capture", [] { av_log(nullptr, AV_LOG_ERROR, "to the second\n"); });
        ASSERT_TRUE(testing::waitUntil([&] { return linesOf(secondSpy, QStringLiteral("V44")).size() == 1; }));
    }
    onThread("cam44:capture", [] { av_log(nullptr, AV_LOG_ERROR, "to the first\n"); });
    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(firstSpy, QStringLiteral("V44")).size() == 1; }));
    EXPECT_EQ(linesOf(firstSpy, QStringLiteral("V44")).first().text, QStringLiteral("to the first"));
}

}  // namespace vc
