#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/wait.h"
#include "viewer/clip_file.h"
#include "viewer/clip_player.h"
#include "viewer/picture_view.h"
#include "viewer_fixture.h"

using vc::ClipFile;
using vc::ClipFrame;
using vc::testing::centreGrey;

namespace {

constexpr int kFrames = 20;  // at 25 per second: 800 ms

// Frame n of the fixture clip is grey 20 + 10 n; MJPEG leaves a little noise.
int frameNumber(const QImage &image) { return (centreGrey(image) - 20 + 5) / 10; }

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vc::testing::writeClip(clip, kFrames)); }
    QTemporaryDir dir;
    QString clip = dir.filePath("V1_260307_080002.avi");
};

// The same clip in either container the station records.
class ClipContainerTest : public ClipTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        clip = dir.filePath(QStringLiteral("V1_260307_080002.") + QLatin1String(GetParam()));
        ClipTest::SetUp();
    }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Containers, ClipContainerTest, ::testing::Values("avi", "mp4"));

TEST_P(ClipContainerTest, TheFileDecodesEveryFrameInOrderAndSeeks) {
    ClipFile file;
    ASSERT_TRUE(file.open(clip));
    EXPECT_EQ(file.size(), QSize(160, 120));
    EXPECT_EQ(file.frameMs(), 40);
    EXPECT_NEAR(file.durationMs(), kFrames * 40, 40);
    ClipFrame f;
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_TRUE(file.next(&f)) << n;
        EXPECT_EQ(frameNumber(f.image), n);
        EXPECT_EQ(f.ms, n * 40);
    }
    EXPECT_FALSE(file.next(&f));
    struct Case {
        qint64 ms;
        int frame;
    } seeks[] = {{400, 10}, {0, 0}, {415, 10}, {430, 11}, {760, 19}, {5000, 19}, {120, 3}};
    for (const Case &c : seeks) {
        ASSERT_TRUE(file.seek(c.ms, &f)) << c.ms;
        EXPECT_EQ(frameNumber(f.image), c.frame) << c.ms;
    }
    ASSERT_TRUE(file.next(&f));  // on from the last seek
    EXPECT_EQ(frameNumber(f.image), 4);
}

TEST_F(ClipTest, AMissingOrForeignFileIsNotOpened) {
    ClipFile file;
    QString why;
    EXPECT_FALSE(file.open(dir.filePath("gone.avi"), &why));
    EXPECT_FALSE(why.isEmpty());
    QFile junk(dir.filePath("junk.avi"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(2000, '\x01'));
    junk.close();
    EXPECT_FALSE(file.open(dir.filePath("junk.avi"), &why));
}

TEST_F(ClipTest, ThePlayerPlaysPausesStepsAndSeeks) {
    vc::ViewerTexts texts;
    texts.load(dir.filePath("Lang"));
    vc::ClipPlayer player(texts);
    player.load(clip, 200);
    // Opened paused on the frame of the start time.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.framesShown() == 1 && player.durationMs() > 0; }))
        << player.framesShown() << " " << player.durationMs() << " " << player.view().message().toStdString();
    EXPECT_EQ(frameNumber(player.view().image()), 5);
    EXPECT_FALSE(player.isPlaying());

    player.step();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.framesShown() == 2; }));
    EXPECT_EQ(frameNumber(player.view().image()), 6);
    EXPECT_EQ(player.positionMs(), 240);

    player.seek(600);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.positionMs() == 600; }));
    EXPECT_EQ(frameNumber(player.view().image()), 15);

    // Played at double speed, the last frame (760 ms) comes after about 80 ms of real time.
    player.setSpeed(2.0);
    QElapsedTimer took;
    took.start();
    player.play();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.positionMs() == 760 && !player.isPlaying(); }));
    EXPECT_GE(took.elapsed(), 60);  // paced, not decoded flat out
    EXPECT_EQ(frameNumber(player.view().image()), 19);

    // Play at the end starts again from the beginning; pause holds the picture.
    player.setSpeed(0.25);
    player.play();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.isPlaying() && player.positionMs() < 760; }));
    player.pause();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !player.isPlaying(); }));
    const qint64 held = player.positionMs();
    vc::testing::waitUntil([] { return false; }, 400);
    EXPECT_EQ(player.positionMs(), held);
    EXPECT_LT(held, 400);
}

TEST_F(ClipTest, AGoneRecordingSaysSo) {
    vc::ViewerTexts texts;
    texts.load(dir.filePath("Lang"));
    vc::ClipPlayer player(texts);
    player.load(dir.filePath("V1_rotated.avi"));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.view().message() == texts("viewer_clip_gone"); }));
    EXPECT_TRUE(player.view().image().isNull());
}

TEST_F(ClipTest, APlayerClosedWhileItsThreadDecodesTakesTheThreadAlong) {
    vc::ViewerTexts texts;
    texts.load(dir.filePath("Lang"));
    // Closed at every stage: before the clip opened, while it plays, while pictures are on
    // their way to a player that is no longer there.
    for (int wait : {0, 5, 30, 120}) {
        auto player = std::make_unique<vc::ClipPlayer>(texts);
        player->setSpeed(8.0);
        player->load(clip);
        player->play();
        player->seek(400);
        player->step();
        vc::testing::waitUntil([] { return false; }, wait);
        player.reset();
        vc::testing::waitUntil([] { return false; }, 20);
    }
    // Loading one clip after another faster than they open shows the last one only.
    vc::ClipPlayer player(texts);
    const QString other = dir.filePath("V2_other.avi");
    ASSERT_TRUE(vc::testing::writeClip(other, 5));
    for (int i = 0; i < 20; ++i) {
        player.load(i % 2 ? other : clip, 40 * i);
        if (i % 3 == 0) player.unload();
    }
    player.load(other);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.framesShown() > 0 && player.durationMs() > 0; }));
    EXPECT_EQ(player.file(), other);
    EXPECT_EQ(frameNumber(player.view().image()), 0);
    EXPECT_NEAR(player.durationMs(), 5 * 40, 40);
}

TEST_F(ClipTest, PicturesOfAClipThatWasReplacedNeverReachThePlayer) {
    vc::ViewerTexts texts;
    texts.load(dir.filePath("Lang"));
    vc::ClipPlayer player(texts);
    const QString other = dir.filePath("V2_other.avi");
    ASSERT_TRUE(vc::testing::writeClip(other, 5));
    QList<qint64> shown;
    QObject::connect(&player, &vc::ClipPlayer::frameShown, [&](qint64 ms) { shown << ms; });
    // The first clip's picture at 600 ms is decoded before the second clip is opened.
    player.load(clip, 600);
    player.load(other, 80);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return !shown.isEmpty(); }));
    vc::testing::waitUntil([] { return false; }, 300);
    EXPECT_EQ(shown, QList<qint64>{80});
    EXPECT_EQ(frameNumber(player.view().image()), 2);
    // Unloaded while playing: nothing more arrives.
    player.play();
    ASSERT_TRUE(vc::testing::waitUntil([&] { return player.isPlaying(); }));
    player.unload();
    const qsizetype before = shown.size();
    vc::testing::waitUntil([] { return false; }, 300);
    EXPECT_EQ(shown.size(), before);
    EXPECT_FALSE(player.isPlaying());
}
