// A camera's live picture for the web: the camera's JPEG passed through, any other picture
// encoded once whatever the number of viewers, nothing made while nobody watches, and a
// slow viewer who skips pictures instead of queuing them.
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "camera/capture/frame_feed.h"
#include "web/live_mjpeg_writer.h"
#include "web/live_picture.h"

namespace vc {
namespace {

// A grey picture of the camera, `shade` making each one different.
FramePtr picture(int shade) {
    FramePtr f = makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 64;
    f->height = 48;
    av_frame_get_buffer(f.get(), 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? 24 : 48); ++y) memset(f->data[p] + y * f->linesize[p], p ? 128 : shade, p ? 32 : 64);
    return f;
}

PacketPtr cameraJpeg(const QByteArray &bytes) {
    PacketPtr p = makePacket();
    av_new_packet(p.get(), int(bytes.size()));
    memcpy(p->data, bytes.constData(), size_t(bytes.size()));
    return p;
}

void publish(FrameFeed &feed, int shade, const AVPacket *jpeg = nullptr) {
    FramePtr f = picture(shade);
    PublishedFrame frame;
    frame.picture = f.get();
    frame.cameraJpeg = jpeg;
    frame.cameraSize = QSize(64, 48);
    frame.timeUs = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch()).count();
    feed.publish(frame);
}

// A viewer on the test thread that writes into `received`, with a backlog the test sets.
struct Viewer {
    explicit Viewer(std::shared_ptr<LivePicture> picture)
        : writer(std::move(picture), [this](const QByteArray &b) { received += b; return true; },
                 [this] { return backlog; }) {}
    QByteArray received;
    qint64 backlog = 0;
    LiveMjpegWriter writer;

    // The pictures in `received`, in order.
    std::vector<QByteArray> pictures() const {
        std::vector<QByteArray> out;
        qsizetype at = 0;
        const QByteArray lengthKey = "Content-Length: ";
        while ((at = received.indexOf(lengthKey, at)) >= 0) {
            const qsizetype end = received.indexOf("\r\n\r\n", at);
            const int length = received.mid(at + lengthKey.size(), end - at - lengthKey.size()).toInt();
            out.push_back(received.mid(end + 4, length));
            EXPECT_EQ(received.mid(end + 4 + length, 2), QByteArray("\r\n"));
            at = end + 4 + length;
        }
        return out;
    }
};

TEST(LivePicture, TheCamerasOwnJpegIsPassedThroughToEveryViewer) {
    auto feed = std::make_shared<FrameFeed>();
    auto live = std::make_shared<LivePicture>(feed, 80);
    Viewer a(live), b(live);
    const QByteArray jpeg = "\xff\xd8 the camera's own picture \xff\xd9";
    PacketPtr packet = cameraJpeg(jpeg);
    publish(*feed, 60, packet.get());
    QTest::qWait(20);
    ASSERT_EQ(a.pictures().size(), 1u);
    EXPECT_EQ(a.pictures()[0], jpeg);
    EXPECT_EQ(b.pictures(), a.pictures());
    EXPECT_EQ(live->latest().sequence, 1u);
}

TEST(LivePicture, AnyOtherPictureIsEncodedOnceWhateverTheNumberOfViewers) {
    auto feed = std::make_shared<FrameFeed>();
    auto live = std::make_shared<LivePicture>(feed, 80);
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < 5; ++i) viewers.push_back(std::make_unique<Viewer>(live));
    EXPECT_EQ(live->viewers(), 5);
    for (int shade = 10; shade < 40; shade += 10) {
        publish(*feed, shade);
        QTest::qWait(10);
    }
    EXPECT_EQ(live->latest().sequence, 3u) << "one JPEG per picture, not one per viewer";
    const LiveJpeg latest = live->latest();
    EXPECT_TRUE(latest.bytes.startsWith("\xff\xd8")) << "a JPEG";
    // Every viewer was given the same bytes, shared rather than copied.
    EXPECT_EQ(live->latest().bytes.constData(), latest.bytes.constData());
    for (const auto &v : viewers) {
        ASSERT_EQ(v->pictures().size(), 3u);
        EXPECT_EQ(v->pictures()[2], latest.bytes);
    }
}

TEST(LivePicture, NothingIsMadeWhileNobodyWatches) {
    auto feed = std::make_shared<FrameFeed>();
    auto live = std::make_shared<LivePicture>(feed, 80);
    publish(*feed, 20);
    EXPECT_TRUE(live->latest().isNull());
    {
        Viewer v(live);
        publish(*feed, 30);
        EXPECT_EQ(live->latest().sequence, 1u);
    }
    EXPECT_EQ(live->viewers(), 0);
    publish(*feed, 40);
    EXPECT_EQ(live->latest().sequence, 1u) << "the last viewer left: no more encoding";
}

// A viewer that has not taken the last picture gets nothing more; when it catches up it gets
// the newest, never a queue of old ones.
TEST(LiveMjpegWriter, ASlowViewerSkipsPicturesAndNeverQueuesMoreThanOne) {
    auto feed = std::make_shared<FrameFeed>();
    auto live = std::make_shared<LivePicture>(feed, 80);
    Viewer slow(live), quick(live);
    std::vector<PacketPtr> jpegs;
    auto send = [&](int i) {
        jpegs.push_back(cameraJpeg("picture " + QByteArray::number(i)));
        publish(*feed, 10, jpegs.back().get());
        QTest::qWait(5);
    };
    send(1);
    ASSERT_EQ(slow.pictures().size(), 1u);
    slow.backlog = 50'000;  // its socket is full
    const qsizetype held = slow.received.size();
    for (int i = 2; i <= 20; ++i) send(i);
    EXPECT_EQ(slow.received.size(), held) << "nothing is queued behind a viewer that is behind";
    EXPECT_EQ(quick.pictures().size(), 20u);
    slow.backlog = 0;
    slow.writer.drained();
    const auto got = slow.pictures();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], QByteArray("picture 20")) << "the newest picture, not the next one";
    EXPECT_EQ(slow.writer.picturesSkipped(), 18);
    slow.writer.drained();
    EXPECT_EQ(slow.pictures().size(), 2u) << "a picture goes once";
}

}  // namespace
}  // namespace vc
