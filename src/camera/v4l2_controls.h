#pragma once
// The picture controls of a V4L2 device (brightness, contrast, saturation, exposure, white
// balance, ...): listed, read and set through a small port over the three ioctls
// VIDIOC_QUERYCTRL (with VIDIOC_QUERYMENU for menu entries), VIDIOC_G_CTRL and
// VIDIOC_S_CTRL, so that a test can put a fake device behind it.
//
// A profile keeps the values the operator set as keys "VCTL_<id in hex>" and applyProfile
// sets them on the device again, so a camera comes back the same after a restart.
// Every call may wait on the device: callers run them off the main thread.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <linux/videodev2.h>

namespace vc {

class ValueList;

class V4l2ControlPort {
public:
    virtual ~V4l2ControlPort() = default;
    // Each returns true when the ioctl succeeded, as the driver answers it.
    virtual bool queryControl(v4l2_queryctrl &query) = 0;
    virtual bool queryMenu(v4l2_querymenu &menu) = 0;
    virtual bool getControl(v4l2_control &control) = 0;
    virtual bool setControl(v4l2_control &control) = 0;
};

// The port over a device node (opened read-write, non-blocking, at construction).
class V4l2DevicePort : public V4l2ControlPort {
public:
    explicit V4l2DevicePort(const QString &node);
    ~V4l2DevicePort() override;
    bool isOpen() const { return fd_ >= 0; }
    bool queryControl(v4l2_queryctrl &query) override;
    bool queryMenu(v4l2_querymenu &menu) override;
    bool getControl(v4l2_control &control) override;
    bool setControl(v4l2_control &control) override;

private:
    int fd_ = -1;
};

struct DeviceControl {
    enum class Kind { Integer, Boolean, Menu };
    quint32 id = 0;
    QString name;
    Kind kind = Kind::Integer;
    int minimum = 0, maximum = 0, step = 1, defaultValue = 0;
    int value = 0;
    QMap<int, QString> menu;  // menu entries by value (Kind::Menu)
    bool readOnly = false;    // read-only or inactive right now (an automatic mode is on)
};

// The device's controls that a user sets: integers, booleans and menus, in the driver's
// order, with their current values. Disabled controls and control classes are left out.
// Drivers without the "next control" flag are asked for the user controls one by one.
QList<DeviceControl> readControls(V4l2ControlPort &port);

// Sets one control, its value clamped to the control's range and step; the value the
// device holds afterwards in `applied`. False when the device refuses.
bool writeControl(V4l2ControlPort &port, const DeviceControl &control, int value, int *applied = nullptr);

// Sets the stored values on the device, each clamped to the device's range; controls the
// device does not have are skipped. Returns the ids the device refused.
QList<quint32> applyControls(V4l2ControlPort &port, const QMap<quint32, int> &values);

// The "VCTL_<id>" keys of a profile, and writing them (the others of the same form are
// removed first, so the profile holds exactly `values`).
QMap<quint32, int> storedControls(const ValueList &profile);
void storeControls(ValueList &profile, const QMap<quint32, int> &values);
QString controlKey(quint32 id);

}  // namespace vc
