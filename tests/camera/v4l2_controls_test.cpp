// The V4L2 picture controls through their port, against a fake device that answers the
// three ioctls as a driver does (no V4L2 device exists on the test machine).
#include <gtest/gtest.h>

#include <QMap>
#include <cstring>

#include "camera/v4l2_controls.h"
#include "support/fake_v4l2_device.h"
#include "settings/value_list.h"

namespace vc {

using testing::FakeControlDevice;
using testing::webcam;

TEST(V4l2Controls, ListsTheSettableControlsWithValuesAndMenusWithAndWithoutTheNextFlag) {
    // Runs twice, with the fake enumerating controls through the next-control flag and one id at a
    // time. Both walks must give the same list.
    for (const bool next : {true, false}) {
        SCOPED_TRACE(next ? "next flag" : "one by one");
        FakeControlDevice d;
        // webcam gives the fake the controls whose names, values and ranges are expected below.
        webcam(d);
        d.supportsNextFlag = next;
        const QList<DeviceControl> list = readControls(d);
        QStringList names;
        for (const DeviceControl &c : list) names << c.name;
        // The class heading and the disabled control are left out.
        EXPECT_EQ(names, (QStringList{QStringLiteral("Brightness"), QStringLiteral("Contrast"),
                                      QStringLiteral("Saturation"), QStringLiteral("White Balance, Automatic"),
                                      QStringLiteral("Power Line Frequency"),
                                      QStringLiteral("White Balance Temperature")}));
        // Indices follow the listed order: 0 Brightness, 3 the automatic white balance switch, 4
        // the power line menu, 5 the temperature.
        ASSERT_EQ(list.size(), 6);
        EXPECT_EQ(list[0].value, 10);
        EXPECT_EQ(list[0].minimum, -64);
        EXPECT_EQ(list[3].kind, DeviceControl::Kind::Boolean);
        EXPECT_EQ(list[4].kind, DeviceControl::Kind::Menu);
        EXPECT_EQ(list[4].menu.value(1), QStringLiteral("50 Hz"));
        EXPECT_TRUE(list[5].readOnly) << "inactive while automatic white balance is on";
    }
}

TEST(V4l2Controls, WritesAreClampedToRangeAndStepAndReadBack) {
    FakeControlDevice d;
    webcam(d);
    const QList<DeviceControl> list = readControls(d);
    const struct {
        int control, asked, sent;
    } cases[] = {{0, 30, 30}, {0, 500, 64}, {0, -500, -64}, {1, 50, 48}, {1, 3, 0}, {4, 2, 2}};
    for (const auto &c : cases) {
        // Cleared per case, so each case must cause exactly one set.
        d.sets.clear();
        // A value no case expects, which proves writeControl fills in the applied value.
        int applied = -999;
        ASSERT_TRUE(writeControl(d, list[c.control], c.asked, &applied)) << c.asked;
        ASSERT_EQ(d.sets.size(), 1);
        EXPECT_EQ(d.sets[0].second, c.sent) << c.asked;
        EXPECT_EQ(applied, c.sent);
    }
    d.sets.clear();
    // Control 5 is read-only while automatic white balance is on, so writeControl refuses and
    // sends nothing.
    EXPECT_FALSE(writeControl(d, list[5], 5000)) << "an inactive control is not written";
    EXPECT_TRUE(d.sets.isEmpty());
}

TEST(V4l2Controls, StoredValuesGoBackOntoTheDeviceAndRefusalsAreNamed) {
    FakeControlDevice d;
    webcam(d);
    // Saturation refuses sets, so applyControls must name it.
    d.controls[V4L2_CID_SATURATION].refuseSet = true;
    ValueList profile;
    profile.setValue(QStringLiteral("TITLE"), QStringLiteral("Gate"));
    storeControls(profile, {{V4L2_CID_BRIGHTNESS, -20}, {V4L2_CID_SATURATION, 100}, {0x0099ffff, 7}});
    // The key is "VCTL_" followed by the control id in eight hex digits, and the value is stored
    // as decimal text.
    EXPECT_EQ(profile.value(QStringLiteral("VCTL_00980900")), QStringLiteral("-20"));
    const QMap<quint32, int> stored = storedControls(profile);
    // All three come back, including the id the fake device does not have.
    ASSERT_EQ(stored.size(), 3);
    const QList<quint32> refused = applyControls(d, stored);
    // Only the refused saturation is named; brightness is applied.
    EXPECT_EQ(refused, QList<quint32>{V4L2_CID_SATURATION});
    EXPECT_EQ(d.controls[V4L2_CID_BRIGHTNESS].value, -20);
    // The refused write leaves saturation at 64, not the stored 100.
    EXPECT_EQ(d.controls[V4L2_CID_SATURATION].value, 64);

    // Storing again replaces the earlier set and leaves the other keys.
    storeControls(profile, {{V4L2_CID_CONTRAST, 40}});
    EXPECT_EQ(storedControls(profile), (QMap<quint32, int>{{V4L2_CID_CONTRAST, 40}}));
    EXPECT_EQ(profile.value(QStringLiteral("TITLE")), QStringLiteral("Gate"));
}

TEST(V4l2Controls, ADeviceNodeThatIsNoDeviceAnswersNothing) {
    V4l2DevicePort missing(QStringLiteral("/nonexistent/video0"));
    EXPECT_FALSE(missing.isOpen());
    // A node that cannot be opened yields an empty list instead of an error.
    EXPECT_TRUE(readControls(missing).isEmpty());
    V4l2DevicePort notADevice(QStringLiteral("/dev/null"));
    ASSERT_TRUE(notADevice.isOpen());
    // /dev/null opens but rejects the control ioctls, and the list is again empty.
    EXPECT_TRUE(readControls(notADevice).isEmpty()) << "ENOTTY from a node without the ioctls";
}

}  // namespace vc
