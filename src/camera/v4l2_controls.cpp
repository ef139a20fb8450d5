/*
 * Turns a V4L2 device's controls into DeviceControl records through a V4l2ControlPort and writes
 * values back. It also moves stored values between a profile's VCTL_ lines and an id-to-value map.
 * readControls enumerates and describes each control. writeControl clamps a value to the described
 * range and sets it. applyControls re-reads the controls and writes each stored value through
 * writeControl. storedControls and storeControls convert the profile lines with controlKey's
 * format.
 */
#include "camera/v4l2_controls.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/ioctl_retrying.h"
#include "settings/value_list.h"

namespace vc {
namespace {

// The prefix is shared by controlKey, storedControls and storeControls. Changing it would leave
// earlier profiles' values unread.
const QString kPrefix = QStringLiteral("VCTL_");

// Returns false, and the caller skips the control, for disabled controls and kinds other than
// integer, boolean and menu. Otherwise it fills every field of c.
bool describe(V4l2ControlPort &port, const v4l2_queryctrl &q, DeviceControl &c) {
    if (q.flags & V4L2_CTRL_FLAG_DISABLED) return false;
    switch (q.type) {
    case V4L2_CTRL_TYPE_INTEGER: c.kind = DeviceControl::Kind::Integer; break;
    case V4L2_CTRL_TYPE_BOOLEAN: c.kind = DeviceControl::Kind::Boolean; break;
    case V4L2_CTRL_TYPE_MENU: c.kind = DeviceControl::Kind::Menu; break;
    default: return false;  // buttons, strings, 64-bit and compound controls are not picture settings
    }
    c.id = q.id;
    c.name = QString::fromUtf8(reinterpret_cast<const char *>(q.name),
                               int(strnlen(reinterpret_cast<const char *>(q.name), sizeof q.name)));
    c.minimum = q.minimum;
    c.maximum = q.maximum;
    // A step of at least 1 keeps clampToControl from dividing by zero when a driver reports 0.
    c.step = std::max(1, int(q.step));
    c.defaultValue = q.default_value;
    // Inactive and grabbed controls count as read-only too, so writeControl refuses them without
    // an ioctl.
    c.readOnly = (q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_GRABBED)) != 0;
    if (c.kind == DeviceControl::Kind::Menu) {
        // Every index from minimum to maximum is asked. Indexes the driver refuses are left out,
        // so the menu map may have gaps.
        for (int i = q.minimum; i <= q.maximum; ++i) {
            v4l2_querymenu m{};
            m.id = q.id;
            m.index = quint32(i);
            if (port.queryMenu(m))
                c.menu.insert(i, QString::fromUtf8(reinterpret_cast<const char *>(m.name),
                                                   int(strnlen(reinterpret_cast<const char *>(m.name), sizeof m.name))));
        }
    }
    v4l2_control value{};
    value.id = q.id;
    // When the current value cannot be read, the default stands in for it.
    c.value = port.getControl(value) ? value.value : c.defaultValue;
    return true;
}

int clampToControl(const DeviceControl &c, int value) {
    int v = std::clamp(value, c.minimum, c.maximum);
    // Integers snap down to the step grid that starts at minimum. For example, with minimum 0,
    // maximum 255 and step 10, 257 clamps to 255 and then snaps to 0 + 255/10*10 = 250.
    if (c.kind == DeviceControl::Kind::Integer && c.step > 1) v = c.minimum + (v - c.minimum) / c.step * c.step;
    return v;
}

}  // namespace

// A failed open leaves fd_ at -1, and every port call then returns false without an ioctl.
V4l2DevicePort::V4l2DevicePort(const QString &node)
    : fd_(::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}

V4l2DevicePort::~V4l2DevicePort() {
    if (fd_ >= 0) ::close(fd_);
}

bool V4l2DevicePort::queryControl(v4l2_queryctrl &query) { return fd_ >= 0 && ioctlRetrying(fd_, VIDIOC_QUERYCTRL, &query) == 0; }
bool V4l2DevicePort::queryMenu(v4l2_querymenu &menu) { return fd_ >= 0 && ioctlRetrying(fd_, VIDIOC_QUERYMENU, &menu) == 0; }
bool V4l2DevicePort::getControl(v4l2_control &control) { return fd_ >= 0 && ioctlRetrying(fd_, VIDIOC_G_CTRL, &control) == 0; }
bool V4l2DevicePort::setControl(v4l2_control &control) { return fd_ >= 0 && ioctlRetrying(fd_, VIDIOC_S_CTRL, &control) == 0; }

QList<DeviceControl> readControls(V4l2ControlPort &port) {
    QList<DeviceControl> out;
    v4l2_queryctrl q{};
    // The "next control" flag with id 0 asks the driver for its first control.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    bool enumerated = false;
    // At most a few hundred: a driver that keeps answering the same id cannot loop here.
    for (int guard = 0; guard < 512 && port.queryControl(q); ++guard) {
        enumerated = true;
        DeviceControl c;
        if (describe(port, q, c)) out.append(c);
        // The flag is OR-ed onto the id just returned, so the next query asks for the control
        // after it. The struct is cleared so no field from the last answer is sent back.
        const quint32 next = q.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        q = v4l2_queryctrl{};
        q.id = next;
    }
    // Only a failed first query falls back to the one-by-one scan. An enumeration that found no
    // usable controls returns an empty list.
    if (enumerated) return out;
    // Ids the driver does not know fail the query and are skipped.
    for (quint32 id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id) {
        q = v4l2_queryctrl{};
        q.id = id;
        DeviceControl c;
        if (port.queryControl(q) && describe(port, q, c)) out.append(c);
    }
    return out;
}

bool writeControl(V4l2ControlPort &port, const DeviceControl &control, int value, int *applied) {
    // Read-only controls are refused before any device call.
    if (control.readOnly) return false;
    v4l2_control c{};
    c.id = control.id;
    c.value = clampToControl(control, value);
    if (!port.setControl(c)) return false;
    if (applied) {
        v4l2_control back{};
        back.id = control.id;
        *applied = port.getControl(back) ? back.value : c.value;
    }
    return true;
}

QList<quint32> applyControls(V4l2ControlPort &port, const QMap<quint32, int> &values) {
    QList<quint32> refused;
    // An empty map costs no device calls at all.
    if (values.isEmpty()) return refused;
    // Controls are read fresh on every call, so ranges and read-only states are current.
    const QList<DeviceControl> controls = readControls(port);
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto found = std::find_if(controls.begin(), controls.end(), [&](const DeviceControl &c) { return c.id == it.key(); });
        if (found == controls.end()) continue;
        // A read-only control counts as refused, while an unknown id is only skipped.
        if (!writeControl(port, *found, it.value())) refused.append(it.key());
    }
    return refused;
}

// The id is padded to eight upper-case hex digits, so id 0x9a gives "VCTL_0000009A".
QString controlKey(quint32 id) { return kPrefix + QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper(); }

QMap<quint32, int> storedControls(const ValueList &profile) {
    QMap<quint32, int> out;
    for (const QString &line : profile.lines()) {
        const QString name = ValueList::nameOf(line);
        if (!name.startsWith(kPrefix)) continue;
        bool idOk = false, valueOk = false;
        // The id is parsed as hex whatever its case or padding. A line whose id or value does not
        // parse is dropped, and of duplicate ids the later line wins.
        const quint32 id = name.mid(kPrefix.size()).toUInt(&idOk, 16);
        const int value = ValueList::valueOf(line).trimmed().toInt(&valueOk);
        if (idOk && valueOk) out.insert(id, value);
    }
    return out;
}

void storeControls(ValueList &profile, const QMap<quint32, int> &values) {
    QString text;
    // Every VCTL_ line is dropped first, joined with CRLF, and each stored value is then set anew.
    for (const QString &line : profile.lines())
        if (!ValueList::nameOf(line).startsWith(kPrefix)) text += line + QStringLiteral("\r\n");
    profile.setText(text);
    for (auto it = values.begin(); it != values.end(); ++it) profile.setValue(controlKey(it.key()), QString::number(it.value()));
}

}  // namespace vc
