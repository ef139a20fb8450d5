/*
 * Stands in for a V4L2 device with an in-memory table of controls keyed by id, answering the four
 * V4l2ControlPort calls as a driver would. A test fills the table with add() or webcam() and can
 * then make controls refuse writes or turn off enumeration. The query, menu, get and set calls
 * each take the recursive lock. setControl stores the new value and appends it to `sets`, so a
 * test can check both the final state and the order of writes. FakePortHandle forwards each call
 * to one shared device, so every handle sees and changes the same state.
 */
#pragma once
// A V4L2 device behind the picture control port, answering the three ioctls as a driver
// does (no V4L2 device exists on the test machine). Shared by the port's own tests and
// the camera page's; calls may come from a pool thread, so every access is locked.
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <cstring>
#include <memory>
#include <mutex>

#include "camera/v4l2_controls.h"

namespace vc::testing {

class FakeControlDevice : public V4l2ControlPort {
public:
    // Recursive, so a thread already holding it, for example a test locking before it reads
    // `sets`, can call value() or a port method without blocking on itself.
    mutable std::recursive_mutex lock;
    struct Control {
        v4l2_queryctrl query{};
        int value = 0;
        QStringList menu;
        // When set, every setControl for this control fails and leaves its value unchanged.
        bool refuseSet = false;
    };
    // When false, any query carrying V4L2_CTRL_FLAG_NEXT_CTRL fails, and only queries by exact id
    // are answered.
    bool supportsNextFlag = true;
    // A QMap keeps ids in ascending order, which the NEXT_CTRL walk in queryControl depends on.
    QMap<quint32, Control> controls;
    int value(quint32 id) const {
        std::lock_guard guard(lock);
        return controls.value(id).value;
    }
    QList<QPair<quint32, int>> sets;  // S_CTRL calls as the driver received them

    // add() takes no lock, so it belongs before the device is shared with other threads.
    void add(quint32 id, const char *name, quint32 type, int min, int max, int step, int def, int value,
             quint32 flags = 0, QStringList menu = {}) {
        Control c;
        c.query.id = id;
        c.query.type = type;
        // `query` is zero-initialised and at most size-1 bytes are copied, so the name always ends
        // in a zero byte.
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
        std::lock_guard guard(lock);
        // With the flag, the id is a cursor: the answer is the first control with a greater id.
        // For example, a query of 0|NEXT_CTRL returns the lowest id. The returned id has no flag,
        // so the caller sets it again for the next step, and the walk ends with false after the
        // last control.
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
        std::lock_guard guard(lock);
        auto it = controls.find(m.id);
        // An index past the menu or an empty entry is refused, so an empty string can leave a gap
        // in a menu.
        if (it == controls.end() || int(m.index) >= it->menu.size() || it->menu[int(m.index)].isEmpty()) return false;
        std::strncpy(reinterpret_cast<char *>(m.name), it->menu[int(m.index)].toUtf8().constData(), sizeof m.name - 1);
        return true;
    }
    bool getControl(v4l2_control &c) override {
        std::lock_guard guard(lock);
        auto it = controls.find(c.id);
        if (it == controls.end()) return false;
        c.value = it->value;
        return true;
    }
    bool setControl(v4l2_control &c) override {
        std::lock_guard guard(lock);
        auto it = controls.find(c.id);
        if (it == controls.end() || it->refuseSet) return false;
        // Only the bounds are checked, not the step, and an out-of-range value is refused without
        // being recorded.
        if (c.value < it->query.minimum || c.value > it->query.maximum) return false;  // -ERANGE
        // Only accepted writes are recorded, in arrival order.
        sets.append({c.id, c.value});
        it->value = c.value;
        return true;
    }
};

// A webcam as a UVC driver describes one.
inline void webcam(FakeControlDevice &d) {
    // Brightness starts at 10 while its default is 0, so current and default values differ.
    d.add(V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 10);
    d.add(V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 100, 4, 32, 32);
    d.add(V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 128, 1, 64, 64);
    d.add(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, 1);
    // Marked inactive while the automatic white balance control is on.
    d.add(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10,
          4600, 4600, V4L2_CTRL_FLAG_INACTIVE);
    d.add(V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1, 1, 0,
          {QStringLiteral("Disabled"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")});
    // A control-class entry shows up in the enumeration alongside real controls.
    d.add(V4L2_CID_USER_CLASS, "User Controls", V4L2_CTRL_TYPE_CTRL_CLASS, 0, 0, 0, 0, 0);
    // Hue carries the disabled flag, so enumeration also returns a control flagged as disabled.
    d.add(V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -180, 180, 1, 0, 0, V4L2_CTRL_FLAG_DISABLED);
}

// A port onto a shared fake, as the station opens one per use.
class FakePortHandle : public V4l2ControlPort {
public:
    // Holding the device through a shared_ptr keeps it alive as long as any handle or the test
    // still uses it.
    explicit FakePortHandle(std::shared_ptr<FakeControlDevice> d) : d_(std::move(d)) {}
    bool queryControl(v4l2_queryctrl &q) override { return d_->queryControl(q); }
    bool queryMenu(v4l2_querymenu &m) override { return d_->queryMenu(m); }
    bool getControl(v4l2_control &c) override { return d_->getControl(c); }
    bool setControl(v4l2_control &c) override { return d_->setControl(c); }

private:
    std::shared_ptr<FakeControlDevice> d_;
};

}  // namespace vc::testing
