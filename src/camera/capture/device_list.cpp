/*
 * Gathers the station's capture devices: V4L2 nodes probed with ioctls under a device folder, the
 * platform's sound inputs, then the name=URL entries of the profile's sources.lst.
 * listCaptureDevices runs these in that order, so found hardware comes ahead of listed entries in
 * both the video and audio lists. Each listed entry's URL kind decides which list it joins and
 * what input name it shows.
 */
#include "camera/capture/device_list.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "camera/source_names.h"
#include "camera/capture/url_kinds.h"
#include "platform/sound_inputs.h"
#include "settings/stored_file.h"
#include "settings/text_encoding.h"
#include "settings/value_list.h"

namespace vc {

QList<QPair<QString, QString>> parseSourcesList(const QString &text) {
    QList<QPair<QString, QString>> entries;
    const QStringList lines = splitLines(text);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString name = line.left(eq).trimmed();
        const QString url = line.mid(eq + 1).trimmed();
        if (name.isEmpty() || url.isEmpty()) continue;
        entries.append({name, url});
    }
    return entries;
}

QString readSourcesText(const QString &path, QString *problem) {
    const StoredFile file = readStoredFile(path, kSettingsFileMaxBytes);
    QString text = decodeStoredText(file.bytes);
    // A reading problem wins over the binary check; when either is set the text is dropped, so a
    // damaged file adds no entry.
    QString why = file.problem.isEmpty() ? binaryTextProblem(text) : file.problem;
    if (problem) *problem = why;
    return why.isEmpty() ? text : QString();
}

SourceKind sourceKindOfUrl(const QString &url) { return urlKindRow(urlKindOf(url)).catalogueKind; }

namespace {

// Repeats the ioctl while a signal interrupts it, so a signal during a scan does not lose a
// device.
int xioctl(int fd, unsigned long request, void *arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

// One node: its card name and inputs when it can capture video, else nothing.
bool describeV4l2Node(const QString &path, CaptureDevice &device) {
    // Non-blocking, so a busy node does not hold up the scan; the descriptor is closed on every
    // path after this.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    if (ok) {
        // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone rather than the
        // whole card.
        const quint32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        ok = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
    }
    if (ok) {
        device.name = QString::fromUtf8(reinterpret_cast<const char *>(cap.card));
        device.url = path;
        device.kind = SourceKind::V4l2;
        device.ffmpegFormat = QStringLiteral("video4linux2");
        // Inputs are asked for in turn until the driver refuses an index, at most 64; a device
        // reporting none still gets one input, "Camera".
        for (quint32 i = 0; i < 64; ++i) {
            v4l2_input input{};
            input.index = i;
            if (xioctl(fd, VIDIOC_ENUMINPUT, &input) != 0) break;
            device.inputs.append(QString::fromUtf8(reinterpret_cast<const char *>(input.name)));
        }
        if (device.inputs.isEmpty()) device.inputs.append(QStringLiteral("Camera"));
    }
    ::close(fd);
    return ok;
}

// The sound server gets a moment: the scan runs on a worker, but the device list waits for it.
constexpr std::chrono::milliseconds kSoundServerWait{1500};

// Waits up to kSoundServerWait for the sound inputs; each becomes a device with the single input
// "Default".
QList<CaptureDevice> listSoundDevices() {
    QList<CaptureDevice> devices;
    for (const SoundInput &input : listSoundInputs(kSoundServerWait)) {
        CaptureDevice device;
        device.url = input.device;
        device.name = input.name;
        device.kind = SourceKind::AlsaOrPulse;
        device.ffmpegFormat = input.system;  // FFmpeg's input of the same name opens it
        device.inputs = {QStringLiteral("Default")};
        devices.append(device);
    }
    return devices;
}

}  // namespace

QList<CaptureDevice> listV4l2Devices(const QString &devFolder) {
    QDir dir(devFolder);
    QStringList nodes = dir.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    // video2 before video10: order by the node number.
    std::sort(nodes.begin(), nodes.end(), [](const QString &a, const QString &b) {
        // mid(5) skips "video", so "video10" compares as 10 and sorts after "video2"; a suffix
        // that is not a number compares as 0.
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    QList<CaptureDevice> devices;
    for (const QString &node : nodes) {
        CaptureDevice device;
        if (!describeV4l2Node(dir.filePath(node), device)) continue;
        device.stableName = stableNameOfNode(device.url, dir.filePath(QStringLiteral("v4l/by-id")));
        devices.append(device);
    }
    return devices;
}

CaptureDeviceList listCaptureDevices(const QString &profileFolder, const QString &devFolder) {
    CaptureDeviceList list;
    list.video = listV4l2Devices(devFolder);
    list.audio = listSoundDevices();

    // When the file cannot be read, the text is empty and the reason lands in sourcesProblem, so
    // the loop below adds nothing.
    const QString text = readSourcesText(QDir(profileFolder).filePath(QStringLiteral("sources.lst")), &list.sourcesProblem);
    {
        const auto entries = parseSourcesList(text);
        for (const auto &[name, url] : entries) {
            CaptureDevice device;
            device.name = name;
            device.url = url;
            device.kind = sourceKindOfUrl(url);
            device.stableName = name;
            // Listed entries use their name as stable name; synthetic-audio URLs join the audio
            // list with input "Tone", the rest join the video list, and only V4l2 URLs get the
            // video4linux2 format.
            if (device.kind == SourceKind::SyntheticAudio) {
                device.inputs = {QStringLiteral("Tone")};
                list.audio.append(device);
            } else {
                if (device.kind == SourceKind::V4l2) device.ffmpegFormat = QStringLiteral("video4linux2");
                device.inputs = {device.kind == SourceKind::Synthetic ? QStringLiteral("Camera")
                                                                       : QStringLiteral("Stream")};
                list.video.append(device);
            }
        }
    }
    return list;
}

QString captureEndReasonText(CaptureEndReason reason) {
    switch (reason) {
    case CaptureEndReason::None: return QStringLiteral("none");
    case CaptureEndReason::DiskFull: return QStringLiteral("disk full");
    case CaptureEndReason::WriteError: return QStringLiteral("write error");
    case CaptureEndReason::SourceLost: return QStringLiteral("signal lost");
    case CaptureEndReason::DeviceGone: return QStringLiteral("device removed");
    case CaptureEndReason::EncoderError: return QStringLiteral("encoder error");
    }
    // Reached only for a value outside the named reasons.
    return {};
}

}  // namespace vc
