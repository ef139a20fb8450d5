// Motion masks drawn on the camera page's still preview: the ten-rectangle limit, the
// coordinates kept in preview pixels and applied in video pixels, and a mask over the
// moving area taking the motion out of the live level.
#include <gtest/gtest.h>

#include <QFile>

#include "camera_page_fixture.h"

namespace vc {

using testing::liveProfile;
using testing::waitUntil;

namespace {

// The synthetic source is asked for 640 x 480 frames, the same size profile640 stores in
// Video_Width and Video_Height, so the preview's video format in the first test is 640 x 480.
QString camera640() { return QStringLiteral("size=640x480&fps=10&jpeg=1"); }
QString profile640() { return liveProfile(0, QStringLiteral("Video_Width=640\r\nVideo_Height=480\r\n")); }

}  // namespace

// Masks are kept as the operator drew them and scaled only when they reach a capture; the expected
// numbers below double each drawn value.
TEST_F(CameraMasksTest, DrawnInPreviewPixelsAppliedInVideoPixelsSavedInPreviewPixels) {
    start({camera640()}, {{0, profile640()}});
    // The single Yes answers the question select asks before it takes a live camera for
    // configuring.
    answers = {true};
    select(0);
    ASSERT_TRUE(page().isConfiguring());
    CaptureControl &preview = station->cameras().preview();
    ASSERT_EQ(preview.videoFormat(), QSize(640, 480));
    // Both end points are inclusive: 109 - 10 + 1 = 100 wide and 79 - 20 + 1 = 60 high.
    drag({10, 20}, {109, 79});
    EXPECT_EQ(page().masks().area(0), QRect(10, 20, 100, 60));
    EXPECT_EQ(page().controls().areaLeftLabel->text(), QStringLiteral("10"));
    EXPECT_EQ(page().controls().areaTopLabel->text(), QStringLiteral("20"));
    // The right and bottom labels show the edge just past the rectangle: 10 + 100 = 110 and 20 +
    // 60 = 80.
    EXPECT_EQ(page().controls().areaRightLabel->text(), QStringLiteral("110"));
    EXPECT_EQ(page().controls().areaBottomLabel->text(), QStringLiteral("80"));
    // In video pixels every value doubles: 10, 20, 100, 60 become 20, 40, 200, 120.
    EXPECT_EQ(preview.motionMask(0), QRect(20, 40, 200, 120));
    for (int i = 1; i < 10; ++i) EXPECT_EQ(preview.motionMask(i), QRect(0, 0, 0, 0)) << i;

    // Up or left of the start point: nothing is drawn, the rectangle stays free.
    drag({200, 200}, {150, 150});
    // The refused drag leaves index 1 empty, so a later valid drag would still take it.
    EXPECT_EQ(page().masks().area(1), QRect(0, 0, 0, 0));
    EXPECT_EQ(preview.motionMask(1), QRect(0, 0, 0, 0));

    // Saving ends the configuring, which is why every area reads empty again afterwards.
    page().saveCamera();
    const ValueList stored = storedProfile(0);
    EXPECT_EQ(stored.value(QStringLiteral("A0_X")), QStringLiteral("10"));
    EXPECT_EQ(stored.value(QStringLiteral("A0_Y")), QStringLiteral("20"));
    EXPECT_EQ(stored.value(QStringLiteral("A0_W")), QStringLiteral("100"));
    EXPECT_EQ(stored.value(QStringLiteral("A0_H")), QStringLiteral("60"));
    for (int i = 1; i < 10; ++i)
        for (const char k : {'X', 'Y', 'W', 'H'})
            EXPECT_EQ(stored.value(QStringLiteral("A%1_%2").arg(i).arg(QLatin1Char(k))), QStringLiteral("0"));
    // The camera gets them scaled once, from the stored preview pixels.
    CaptureControl &V0 = station->cameras().slot(0).capture();
    // The live capture ends up with the same doubled rectangle the preview had, so scaling happens
    // exactly once.
    EXPECT_EQ(V0.motionMask(0), QRect(20, 40, 200, 120));
    for (int i = 1; i < 10; ++i) EXPECT_EQ(V0.motionMask(i), QRect(0, 0, 0, 0)) << i;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(page().masks().area(i), QRect(0, 0, 0, 0)) << "free again after a save";

    // Selecting the camera again places the stored rectangle.
    answers = {true};
    select(0);
    // Only area 0 is checked; it comes back in preview pixels, not the stored video ones.
    EXPECT_EQ(page().masks().area(0), QRect(10, 20, 100, 60));
    page().cancelCamera();
}

// Each drag below runs press, drag and release through the fixture, and every refusal feeds the
// shared beep counter.
TEST_F(CameraMasksTest, TenAreTheLimitAndPressingOneDeletesIt) {
    start({testing::quickCamera()}, {{0, liveProfile(0)}});
    answers = {true};
    select(0);
    // Ten rectangles 30 pixels apart, each from x to x + 20 and from 10 to 40, so 21 by 31 pixels
    // inclusive.
    for (int i = 0; i < 10; ++i) drag({i * 30, 10}, {i * 30 + 20, 40});
    EXPECT_EQ(beeps, 0);
    drag({5, 100}, {60, 160});
    EXPECT_EQ(beeps, 1) << "an eleventh rectangle is refused with a beep";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(page().masks().area(i), QRect(i * 30, 10, 21, 31)) << i;

    // Deleting clears both the page's area and the preview's motion mask at the same index.
    page().masks().deleteArea(3);
    EXPECT_EQ(page().masks().area(3), QRect(0, 0, 0, 0));
    EXPECT_EQ(station->cameras().preview().motionMask(3), QRect(0, 0, 0, 0));
    drag({5, 100}, {60, 160});
    // The lowest free index, 3, takes the new rectangle: 60 - 5 + 1 = 56 wide and 160 - 100 + 1 =
    // 61 high.
    EXPECT_EQ(page().masks().area(3), QRect(5, 100, 56, 61)) << "the freed index is used again";
    EXPECT_EQ(beeps, 1);
    page().cancelCamera();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(page().masks().area(i), QRect(0, 0, 0, 0)) << "cancel frees them all";
}

// The sensitivity bar shows the live motion level, and a mask over all moving pixels must bring it
// down to zero.
TEST_F(CameraMasksTest, AMaskOverTheMovingAreaDropsTheLiveLevel) {
    QTemporaryDir dir;
    const QString motion = dir.filePath(QStringLiteral("motion"));
    QFile(motion).open(QIODevice::WriteOnly);  // the synthetic person walks while it exists
    // M_SEN = 3 in the profile sets the bar's threshold, which the level must reach before motion
    // is shown.
    start({QStringLiteral("size=320x240&fps=10&noise=1&motion=") + motion}, {{0, profileOf(0, {{"M_SEN", "3"}})}});
    answers = {true};
    select(0);
    ASSERT_TRUE(page().isConfiguring());
    const CameraPageControls &c = page().controls();
    ASSERT_EQ(c.sensitivityBar->value(), 3);
    // Up to 15 seconds for the walking figure to lift the level to the threshold and set the
    // label's motion property.
    ASSERT_TRUE(waitUntil([&] { return c.sensitivityBar->level() >= 3 && c.motionDetectedLabel->property("motion").toBool(); },
                          15000))
        << "the bar shows the live level of the walking person: " << c.sensitivityBar->level();
    EXPECT_FALSE(c.previewImage->picture().isNull());
    EXPECT_EQ(c.previewImage->picture().size(), QSize(320, 240));

    // At 320 x 240 the preview and video sizes match, so the inclusive drag to 319, 239 gives a
    // 320 x 240 mask with no scaling.
    drag({0, 0}, {319, 239});  // the whole picture: the walk crosses all of it
    EXPECT_EQ(station->cameras().preview().motionMask(0), QRect(0, 0, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return c.sensitivityBar->level() == 0 && !c.motionDetectedLabel->property("motion").toBool(); },
                          15000))
        << "still " << c.sensitivityBar->level();
    page().cancelCamera();
}

}  // namespace vc
