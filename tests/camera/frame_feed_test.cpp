// The clients of a camera's pictures: sinks of its frame feed run on the capture thread and
// only while they want pictures; stills are written from a snapshot on any thread, also
// after the camera is gone; the live stream reports a port it cannot open.
#include <gtest/gtest.h>

#include <QImage>
#include <QTcpServer>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "camera/capture/frame_feed.h"
#include "camera/capture/still_writer.h"
#include "camera/stream/stream_publisher.h"
#include "capture_test_support.h"

namespace vc {

using test::waitFor;

namespace {

// The sink records each picture's thread name, camera size and a running count under one mutex.
// The capture thread writes these while the test thread reads them.
class CountingSink : public FrameSink {
public:
    // wanted is atomic, so the test thread can flip it while the capture thread asks on each
    // picture, without taking the mutex.
    bool wantsFrames() const override { return wanted.load(); }
    void onFrame(const PublishedFrame &frame) override {
        char name[16] = {};
        // The 16-byte buffer fits the Linux thread-name limit of 15 characters plus the
        // terminator. The name read here is compared with the capture thread's name by the test.
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(mutex);
        threadName = QString::fromLatin1(name);
        size = frame.cameraSize;
        ++calls;
    }
    // count locks because onFrame increments calls on the capture thread while the test polls from
    // its own thread.
    int count() const {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::atomic<bool> wanted{true};
    mutable std::mutex mutex;
    QString threadName;  // guarded by mutex
    QSize size;          // guarded by mutex
    int calls = 0;       // guarded by mutex
};

}  // namespace

// Five pictures are awaited before the thread name and size are read, so at least one delivery is
// known to have happened.
TEST(FrameFeed, SinksRunOnTheCaptureThreadWhileTheyWantPictures) {
    test::SingleCamera cam(QStringLiteral("synthetic:size=320x240&fps=25"));
    auto sink = std::make_shared<CountingSink>();
    cam.control.frames()->subscribe(sink);
    cam.control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return sink->count() >= 5; }, 5000));
    {
        // The sink's own lock is held while reading threadName and size, because the capture
        // thread may still be writing them in onFrame.
        std::lock_guard lock(sink->mutex);
        EXPECT_EQ(sink->threadName, "cam03:capture");
        EXPECT_EQ(sink->size, QSize(320, 240));
    }

    sink->wanted = false;
    // The first wait lets a picture that already passed the wantsFrames check land before the
    // count is taken. Only the second wait must then add nothing.
    QTest::qWait(100);  // a picture already past the question
    const int unwanted = sink->count();
    QTest::qWait(400);
    EXPECT_EQ(sink->count(), unwanted) << "no pictures while it wants none";

    sink->wanted = true;
    // More than three pictures past the earlier count shows that delivery resumes once wanted is
    // true again, without subscribing anew.
    ASSERT_TRUE(waitFor([&] { return sink->count() > unwanted + 3; }, 5000));
    cam.control.frames()->unsubscribe(sink.get());
    // This is the same two-step wait as above, now after unsubscribing: one settling pause, then a
    // longer window that must add no call.
    QTest::qWait(100);
    const int left = sink->count();
    QTest::qWait(400);
    EXPECT_EQ(sink->count(), left) << "no pictures after unsubscribing";
}

TEST(StillWriter, WritesASnapshotOnAnyThreadAfterTheCameraIsGone) {
    for (const bool jpegCamera : {true, false}) {
        SCOPED_TRACE(jpegCamera ? "JPEG camera" : "raw camera");
        test::ProfileFolder folder({});
        FrameSnapshot snapshot;
        {
            test::SingleCamera cam(QStringLiteral("synthetic:size=320x240&fps=25") +
                       (jpegCamera ? QStringLiteral("&jpeg=1") : QString()));
            EXPECT_TRUE(cam.control.frames()->latest().isNull()) << "no picture before connecting";
            cam.control.setConnected(true);
            ASSERT_TRUE(waitFor([&] { return !cam.control.frames()->latest().isNull(); }, 5000));
            snapshot = cam.control.frames()->latest();
        }
        EXPECT_EQ(bool(snapshot.cameraJpeg), jpegCamera);
        const QString file = folder.file(QStringLiteral("still.jpg"));
        bool written = false;
        std::thread worker([&] { written = StillWriter().write(snapshot, file, 90); });
        worker.join();
        ASSERT_TRUE(written);
        const QImage still(file);
        ASSERT_FALSE(still.isNull());
        EXPECT_EQ(still.size(), QSize(320, 240));
        EXPECT_FALSE(StillWriter().write(FrameSnapshot{}, folder.file(QStringLiteral("none.jpg")), 90));
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("none.jpg"))));
    }
}

TEST(StreamPublisher, APortInUseIsReportedAndNothingServes) {
    test::SingleCamera cam(QStringLiteral("synthetic:size=320x240&fps=25&jpeg=1"));
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    StreamPublisher stream(cam.control.objectName(), cam.control.frames());
    stream.setServerPort(taken.serverPort());
    stream.setServerPassword(QStringLiteral("s3cret"));
    stream.setServerMode(true);
    EXPECT_FALSE(stream.isServing());
    EXPECT_TRUE(stream.lastError().contains(QString::number(taken.serverPort())));
    taken.close();
    stream.setServerPassword(QStringLiteral("other"));  // a change tries again
    EXPECT_TRUE(stream.isServing());
    EXPECT_TRUE(stream.lastError().isEmpty());
}

}  // namespace vc
