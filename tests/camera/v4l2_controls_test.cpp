// The V4L2 picture controls through their port, against a fake device that answers the
// three ioctls as a driver does (no V4L2 device exists on the test machine).
#include <gtest/gtest.h>

#include <QMap>
#include <cstring>

#include "camera/v4l2_controls.h"
#include "settings/value_list.h"

namespace vc {
namespace {

class FakeControlDevice : public V4l2ControlPort {
public:
    struct Control {
        v4l2_queryctrl query{};
        int value = 0;
        QStringList menu;
        bool refuseSet = false;
    };
    bool supportsNextFlag = true;
    QMap<quint32, Control> controls;
    QList<QPair<quint32, int>> sets;  // S_CTRL calls as the driver received them

    void add(quint32 id, const char *name, quint32 type, int min, int max, int step, int def, int value,
             quint32 flags = 0, QStringList menu = {}) {
        Control c;
        c.query.id = id;
        c.query.type = type;
        std::strncpy(reinterpret_cast<char *>(c.query.name), name, sizeof c.query.name - 1);
        c.query.minimum = min;
        c.query.maximum = max;
        c.query.step = quint32(step);
        c.query.default_value = def;
        c.query.flags = flags;
        c.value = value;
        c.menu = menu;
        controls.insert(id, c);
    }

    bool queryControl(v4l2_queryctrl &q) override {
        if (q.id & V4L2_CTRL_FLAG_NEXT_CTRL) {
            if (!supportsNextFlag) return false;
            const quint32 after = q.id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
            auto it = controls.upperBound(after);
            if (it == controls.end()) return false;
            q = it->query;
            return true;
        }
        auto it = controls.find(q.id);
        if (it == controls.end()) return false;
        q = it->query;
        return true;
    }
    bool queryMenu(v4l2_querymenu &m) override {
        auto it = controls.find(m.id);
        if (it == controls.end() || int(m.index) >= it->menu.size() || it->menu[int(m.index)].isEmpty()) return false;
        std::strncpy(reinterpret_cast<char *>(m.name), it->menu[int(m.index)].toUtf8().constData(), sizeof m.name - 1);
        return true;
    }
    bool getControl(v4l2_control &c) override {
        auto it = controls.find(c.id);
        if (it == controls.end()) return false;
        c.value = it->value;
        return true;
    }
    bool setControl(v4l2_control &c) override {
        auto it = controls.find(c.id);
        if (it == controls.end() || it->refuseSet) return false;
        if (c.value < it->query.minimum || c.value > it->query.maximum) return false;  // -ERANGE
        sets.append({c.id, c.value});
        it->value = c.value;
        return true;
    }
};

// A webcam as a UVC driver describes one.
void webcam(FakeControlDevice &d) {
    d.add(V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 10);
    d.add(V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 100, 4, 32, 32);
    d.add(V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 128, 1, 64, 64);
    d.add(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, 1);
    d.add(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10,
          4600, 4600, V4L2_CTRL_FLAG_INACTIVE);
    d.add(V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1, 1, 0,
          {QStringLiteral("Disabled"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")});
    d.add(V4L2_CID_USER_CLASS, "User Controls", V4L2_CTRL_TYPE_CTRL_CLASS, 0, 0, 0, 0, 0);
    d.add(V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -180, 180, 1, 0, 0, V4L2_CTRL_FLAG_DISABLED);
}

}  // namespace

TEST(V4l2Controls, ListsTheSettableControlsWithValuesAndMenusWithAndWithoutTheNextFlag) {
    for (const bool next : {true, false}) {
        SCOPED_TRACE(next ? "next flag" : "one by one");
        FakeControlDevice d;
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
        d.sets.clear();
        int applied = -999;
        ASSERT_TRUE(writeControl(d, list[c.control], c.asked, &applied)) << c.asked;
        ASSERT_EQ(d.sets.size(), 1);
        EXPECT_EQ(d.sets[0].second, c.sent) << c.asked;
        EXPECT_EQ(applied, c.sent);
    }
    d.sets.clear();
    EXPECT_FALSE(writeControl(d, list[5], 5000)) << "an inactive control is not written";
    EXPECT_TRUE(d.sets.isEmpty());
}

TEST(V4l2Controls, StoredValuesGoBackOntoTheDeviceAndRefusalsAreNamed) {
    FakeControlDevice d;
    webcam(d);
    d.controls[V4L2_CID_SATURATION].refuseSet = true;
    ValueList profile;
    profile.setValue(QStringLiteral("TITLE"), QStringLiteral("Gate"));
    storeControls(profile, {{V4L2_CID_BRIGHTNESS, -20}, {V4L2_CID_SATURATION, 100}, {0x0099ffff, 7}});
    EXPECT_EQ(profile.value(QStringLiteral("VCTL_00980900")), QStringLiteral("-20"));
    const QMap<quint32, int> stored = storedControls(profile);
    ASSERT_EQ(stored.size(), 3);
    const QList<quint32> refused = applyControls(d, stored);
    EXPECT_EQ(refused, QList<quint32>{V4L2_CID_SATURATION});
    EXPECT_EQ(d.controls[V4L2_CID_BRIGHTNESS].value, -20);
    EXPECT_EQ(d.controls[V4L2_CID_SATURATION].value, 64);

    // Storing again replaces the earlier set and leaves the other keys.
    storeControls(profile, {{V4L2_CID_CONTRAST, 40}});
    EXPECT_EQ(storedControls(profile), (QMap<quint32, int>{{V4L2_CID_CONTRAST, 40}}));
    EXPECT_EQ(profile.value(QStringLiteral("TITLE")), QStringLiteral("Gate"));
}

TEST(V4l2Controls, ADeviceNodeThatIsNoDeviceAnswersNothing) {
    V4l2DevicePort missing(QStringLiteral("/nonexistent/video0"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(readControls(missing).isEmpty());
    V4l2DevicePort notADevice(QStringLiteral("/dev/null"));
    ASSERT_TRUE(notADevice.isOpen());
    EXPECT_TRUE(readControls(notADevice).isEmpty()) << "ENOTTY from a node without the ioctls";
}

}  // namespace vc
