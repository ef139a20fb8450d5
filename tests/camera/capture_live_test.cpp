/*
 * Exercises one CaptureControl fed by a synthetic camera whose size, rate, noise, JPEG output and
 * motion are set in its source text. The tests connect and disconnect, then read frames, stats,
 * the motion level and stills from the control while text overlays, motion masks and format
 * changes are applied to the live feed. DisplayFeed, reached through display(), is checked for its
 * own size, rate and preview switch, and OverlayPainter::shownText is checked on its own. Polling
 * through waitFor with a time limit keeps the checks independent of exact thread timing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include "camera/capture/overlay_painter.h"
#include "capture_test_support.h"

namespace vc {

using test::waitFor;

namespace {

}  // namespace

TEST(CaptureLive, ConnectDeliversFramesAndDisconnectReleases) {
    test::SingleCamera f(QStringLiteral("synthetic:size=320x240&fps=25"));
    EXPECT_FALSE(f.control.isConnected());
    f.control.setCapFilename(f.profile.file(QStringLiteral("x.avi")));
    // startCapture refuses while disconnected, even with a file name set.
    EXPECT_FALSE(f.control.startCapture());  // not connected

    QSignalSpy frames(&f.control, &CaptureControl::frameArrived);
    f.control.setConnected(true);
    EXPECT_TRUE(f.control.isConnected());
    // The spy counts frameArrived; ten notifications prove the worker runs, with 5 s allowed for
    // start-up.
    ASSERT_TRUE(waitFor([&] { return frames.count() >= 10; }, 5000));
    EXPECT_EQ(f.control.videoFormat(), QSize(320, 240));
    const QImage frame = f.control.frameImage();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_GT(f.control.captureStats().framesDecoded, 5);
    EXPECT_FALSE(f.control.isSignalLost());

    f.control.setConnected(false);
    EXPECT_FALSE(f.control.isConnected());
    // A disconnected control reports no motion and refuses to record.
    EXPECT_EQ(f.control.motionLevelNow(), 0);
    EXPECT_FALSE(f.control.startCapture());
    // Reconnecting at once works: the new worker waits for the old one.
    f.control.setConnected(true);
    // Counted right after reconnecting; more than three further notifications show that the new
    // worker delivers.
    const qint64 before = frames.count();
    EXPECT_TRUE(waitFor([&] { return frames.count() > before + 3; }, 5000));
}

TEST(CaptureLive, NewFrameSignalsNeverFloodTheMainThread) {
    test::SingleCamera f(QStringLiteral("synthetic:size=160x120&fps=100"));
    QSignalSpy frames(&f.control, &CaptureControl::frameArrived);
    f.control.setConnected(true);
    QTest::qWait(1000);
    // 100 pictures a second arrive; at most 25 notifications a second reach the main thread.
    EXPECT_GT(f.control.captureStats().framesDecoded, 60);
    // Over 60 decoded allows for start-up; the upper bound of 27 leaves room for two notifications
    // beyond the 25 a second.
    EXPECT_GE(frames.count(), 10);
    EXPECT_LE(frames.count(), 27);
}

TEST(CaptureLive, SetVideoFormatReopensADeviceAtTheNewSize) {
    test::SingleCamera f(QStringLiteral("synthetic:fps=25"));
    EXPECT_TRUE(f.control.setVideoFormat(320, 240));
    // A zero width is refused and leaves the format as it was.
    EXPECT_FALSE(f.control.setVideoFormat(0, 240));
    f.control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return f.control.frameImage().size() == QSize(320, 240); }, 5000));
    // When the format changes while connected, the worker reopens the device, so later frames come
    // at 640x480.
    EXPECT_TRUE(f.control.setVideoFormat(640, 480));
    EXPECT_TRUE(waitFor([&] { return f.control.frameImage().size() == QSize(640, 480); }, 5000));
    EXPECT_EQ(f.control.videoFormat(), QSize(640, 480));
}

TEST(CaptureLive, TimeOverlayIsDrawnIntoThePictureAndFollowsTheClock) {
    // noise=0 gives a steady picture, so regions of different frames can be compared pixel for
    // pixel.
    test::SingleCamera f(QStringLiteral("synthetic:size=320x240&fps=25&noise=0"));
    f.control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return !f.control.frameImage().isNull(); }, 5000));
    const QImage plain = f.control.frameImage();
    // White text on blue (colours as 0x00BBGGRR).
    f.control.setTextOverlay(0, QStringLiteral("TIME"), 0, 0, QStringLiteral("Arial"), 9, 0xFFFFFF, 0xFF0000);
    // The overlay reaches frames some time after the call, hence the wait for the blue box at
    // pixel (1, 1).
    ASSERT_TRUE(waitFor([&] { return qBlue(f.control.frameImage().pixel(1, 1)) > 180; }, 3000));
    const QImage first = f.control.frameImage();
    const QRgb corner = first.pixel(1, 1);
    EXPECT_LT(qRed(corner), 80);
    // The top-left strip where the text sits differs from the picture without the overlay.
    EXPECT_NE(first.copy(0, 0, 100, 12), plain.copy(0, 0, 100, 12));
    // A second later the time shown has changed.
    QTest::qWait(1100);
    EXPECT_NE(f.control.frameImage().copy(0, 0, 140, 14), first.copy(0, 0, 140, 14));
    // Far from the text the picture is unchanged.
    EXPECT_EQ(f.control.frameImage().copy(200, 150, 50, 50), plain.copy(200, 150, 50, 50));
    // An empty text removes overlay 0, and the strip returns to the plain picture.
    f.control.setTextOverlay(0, QString(), 0, 0, QStringLiteral("Arial"), 9, 0, 0);
    EXPECT_TRUE(waitFor([&] { return f.control.frameImage().copy(0, 0, 100, 12) == plain.copy(0, 0, 100, 12); },
                        3000));
}

TEST(OverlayText, TimeIsTheLocalTimeOtherTextsAsGiven) {
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    // Only the exact text TIME is replaced, by the given time as yyyy-MM-dd hh:mm:ss; lower-case
    // time stays literal.
    EXPECT_EQ(OverlayPainter::shownText(QStringLiteral("TIME"), t), "2024-03-05 07:08:09");
    EXPECT_EQ(OverlayPainter::shownText(QStringLiteral("Gate"), t), "Gate");
    EXPECT_EQ(OverlayPainter::shownText(QStringLiteral("time"), t), "time");
}

TEST(CaptureLive, MotionLevelFollowsTheMovingBlockAndMasksHideIt) {
    // A folder with no devices, used only for a path: creating that file starts the moving block
    // in the synthetic source.
    test::ProfileFolder profile({});
    const QString trigger = profile.file(QStringLiteral("motion-on"));
    test::SingleCamera f(QStringLiteral("synthetic:size=640x480&fps=25&motion=") + trigger);
    f.control.setConnected(true);
    // A still scene with noise: no motion at the default threshold (2 x level > 12).
    int stillMax = 0;
    for (int i = 0; i < 30; ++i) {
        QTest::qWait(50);
        // The peak of 30 samples taken 50 ms apart, so a short spike is not missed.
        stillMax = std::max(stillMax, f.control.motionLevelNow());
    }
    EXPECT_EQ(stillMax, 0);

    // Opening for writing creates the empty trigger file.
    QFile(trigger).open(QIODevice::WriteOnly);
    int movingMax = 0;
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(50);
        movingMax = std::max(movingMax, f.control.motionLevelNow());
    }
    // The default threshold fires when twice the level exceeds 12, that is, at a level of 7 or
    // more.
    EXPECT_GT(2 * movingMax, 12) << "a person-sized block must fire at the default threshold";
    EXPECT_LT(2 * movingMax, 50) << "it covers far less than a sixth of the picture";

    // The block walks the bottom of the picture: masking that band leaves nothing.
    f.control.setMotionMask(0, 0, 220, 640, 260);
    // The mask above, index 0 from x 0 and y 220, 640 wide and 260 high, covers rows 220 to 480;
    // the wait lets it take effect before sampling.
    QTest::qWait(600);
    int maskedMax = 0;
    for (int i = 0; i < 30; ++i) {
        QTest::qWait(50);
        maskedMax = std::max(maskedMax, f.control.motionLevelNow());
    }
    EXPECT_EQ(maskedMax, 0);
    QFile::remove(trigger);
}

TEST(CaptureLive, ACopiedJpegCameraNobodyWatchesIsDecodedOnlyForItsMotionMeasure) {
    test::ProfileFolder profile({});
    const QString trigger = profile.file(QStringLiteral("motion-on"));
    test::SingleCamera f(QStringLiteral("synthetic:size=640x480&fps=25&jpeg=1&motion=") + trigger);
    // Motion JPEG lets the camera's own JPEG pictures be copied to the file.
    f.control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("Motion JPEG"));
    f.control.setConnected(true);
    f.control.setCapFilename(f.profile.file(QStringLiteral("copy.avi")));
    ASSERT_TRUE(f.control.startCapture());
    QTest::qWait(2000);
    const CaptureStats unwatched = f.control.captureStats();
    // Every picture reaches the file; the motion measure, due every 60 ms, takes every other.
    EXPECT_GT(unwatched.framesWritten, 35);
    EXPECT_EQ(unwatched.framesCopied, unwatched.framesWritten);
    // Every other picture would be half: at 25 a second a picture comes every 40 ms, and a measure
    // due 60 ms after the one at 0 takes the one at 80, then the one at 160. The 30 % to 70 %
    // bounds allow for timing.
    EXPECT_GE(unwatched.framesDecoded, unwatched.framesWritten * 3 / 10);
    EXPECT_LE(unwatched.framesDecoded, unwatched.framesWritten * 7 / 10);

    // The measure still sees a person walk in.
    QFile(trigger).open(QIODevice::WriteOnly);
    EXPECT_TRUE(waitFor([&] { return 2 * f.control.motionLevelNow() > 12; }, 2000));
    QFile::remove(trigger);

    // A tile that watches gets every picture.
    f.control.display().setDisplaySize(QSize(320, 240), 25);
    // With a 320x240 tile at 25 a second asked for and Preview on, every picture is decoded for
    // it.
    f.control.display().setPreview(true);
    QTest::qWait(300);
    const CaptureStats before = f.control.captureStats();
    QTest::qWait(1500);
    const CaptureStats watched = f.control.captureStats();
    // At least 90 % of the pictures written in these 1.5 s were decoded.
    EXPECT_GE(watched.framesDecoded - before.framesDecoded, (watched.framesWritten - before.framesWritten) * 9 / 10);
    f.control.stopCapture();
}

TEST(CaptureLive, SaveFrameJpgCopiesTheCameraJpegOrEncodesThePicture) {
    for (const bool jpegCamera : {true, false}) {
        SCOPED_TRACE(jpegCamera ? "JPEG camera" : "raw camera");
        test::SingleCamera f(QStringLiteral("synthetic:size=320x240&fps=25") +
                      (jpegCamera ? QStringLiteral("&jpeg=1") : QString()));
        const QString a = f.profile.file(QStringLiteral("a.jpg")), b = f.profile.file(QStringLiteral("b.jpg"));
        // Before connecting there is no picture to save.
        EXPECT_FALSE(f.control.saveFrameJpeg(a, 80));  // no picture yet
        f.control.setConnected(true);
        ASSERT_TRUE(waitFor([&] { return f.control.captureStats().framesDecoded > 3; }, 5000));
        // Not recording, and paused: stills work either way.
        ASSERT_TRUE(f.control.saveFrameJpeg(a, 100));
        QImage still(a);
        ASSERT_FALSE(still.isNull());
        EXPECT_EQ(still.size(), QSize(320, 240));
        // Quality 10 against 100 above tells a copied JPEG from an encoded one.
        ASSERT_TRUE(f.control.saveFrameJpeg(b, 10));
        QFile fa(a), fb(b);
        fa.open(QIODevice::ReadOnly);
        fb.open(QIODevice::ReadOnly);
        if (jpegCamera)  // the camera's own JPEG, whatever the quality asked
            EXPECT_GT(fb.size(), 1000);
        else  // encoded at the quality asked
            EXPECT_LT(fb.size() * 2, fa.size());
        // A folder that does not exist makes the save fail.
        EXPECT_FALSE(f.control.saveFrameJpeg(QStringLiteral("/nonexistent/dir/x.jpg"), 80));
    }
}

TEST(CaptureLive, TileViewPictureIsMadeAtTheRequestedSizeAndRate) {
    test::SingleCamera f(QStringLiteral("synthetic:size=640x480&fps=25"));
    QSignalSpy ready(&f.control.display(), &DisplayFeed::displayFrameReady);
    // 200x150 at 10 a second is asked for before connecting; 1.5 s of Preview gives about 15
    // pictures, hence the bounds of 8 to 17.
    f.control.display().setDisplaySize(QSize(200, 150), 10);
    f.control.setConnected(true);
    QTest::qWait(300);
    EXPECT_EQ(ready.count(), 0) << "no picture while Preview is off";
    f.control.display().setPreview(true);
    QTest::qWait(1500);
    EXPECT_GE(ready.count(), 8);
    EXPECT_LE(ready.count(), 17);
    EXPECT_EQ(f.control.display().displayFrame().size(), QSize(200, 150));
}

}  // namespace vc
