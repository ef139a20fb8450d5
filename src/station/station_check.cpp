/*
 * Builds the `--check` report. gatherStationFacts collects the machine's facts, checkStation
 * passes them through one helper per subject, and runCheck prints the result and turns it into an
 * exit code. Each helper appends CheckLine entries to a shared CheckReport, so the order of the
 * calls is the order of the printed lines. The settings that checkSettings returns are handed on
 * to the disk and serial-port checks. Only the Missing state fails the check; Note lines are
 * printed but leave the result unchanged.
 */
#include "station/station_check.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "camera/camera_profile.h"
#include "camera/capture/device_list.h"
#include "notify/sms/serial_ports.h"
#include "platform/volumes.h"
#include "recording/storage_text.h"
#include "settings/system_settings.h"
#include "settings/value_list.h"

namespace vc {
namespace {

using State = CheckLine::State;
// Profiles cam0.prf to cam15.prf are looked for; a profile file numbered 16 or above is never
// checked.
constexpr int kCameraSlots = 16;

// The mark that leads each printed line. text() pads it to eight characters, so "ok" gets six
// spaces and MISSING, at seven letters, still leaves one space before the subject.
QString stateMark(State state) {
    switch (state) {
    case State::Ok: return QStringLiteral("ok");
    case State::Note: return QStringLiteral("--");
    case State::Missing: return QStringLiteral("MISSING");
    }
    // Reached only for a value outside the three enumerators; such a line then prints with an
    // empty mark.
    return QString();
}

// Three outcomes. A writable folder is Ok. A folder that does not exist yet but could be made is
// also Ok, since the first start makes it. Anything else, such as an existing folder the user
// cannot write to, is Missing.
void checkProgramFolder(const StationFacts &facts, const VolumeLayer &volumes, CheckReport &report) {
    const QString folder = facts.place.folders.program;
    const QString origin = QStringLiteral(" (") + originText(facts.place.origin) + u')';
    if (volumes.canWrite(folder)) {
        report.lines.append({QStringLiteral("program folder"), folder + origin, State::Ok});
    } else if (!QFileInfo::exists(folder) && volumes.canWriteOrMake(folder)) {
        report.lines.append({QStringLiteral("program folder"),
                             folder + origin + QStringLiteral(", made at the first start"), State::Ok});
    } else {
        report.lines.append({QStringLiteral("program folder"),
                             folder + origin + QStringLiteral(": the station may not write there"), State::Missing});
    }
    // The shared-files line appears only when the place names such a folder, and it is never a
    // failure.
    if (!facts.place.sharedFiles.isEmpty())
        report.lines.append({QStringLiteral("shared files"), facts.place.sharedFiles, State::Ok});
}

// The settings the station would start with; empty when there are none yet.
SystemSettings checkSettings(const ProgramFolders &folders, CheckReport &report) {
    SystemSettings settings;
    const QString file = folders.systemFile();
    // A missing file is not a fault: the default-constructed settings are returned, and the disk
    // and serial checks then judge those defaults.
    if (!QFileInfo::exists(file)) {
        report.lines.append({QStringLiteral("settings file"),
                             file + QStringLiteral(": not there yet, the first start uses the defaults"), State::Ok});
        return settings;
    }
    QString error;
    // Whether or not the load succeeds, the settings object is returned as loadFile left it, so
    // the later checks still run. A failed load puts loadFile's error text on a Missing line.
    if (settings.loadFile(file, &error))
        report.lines.append({QStringLiteral("settings file"), file + QStringLiteral(": readable"), State::Ok});
    else
        report.lines.append({QStringLiteral("settings file"), file + QStringLiteral(": ") + error, State::Missing});
    return settings;
}

void checkDisks(const StationFacts &facts, const VolumeLayer &volumes, const SystemSettings &settings,
                CheckReport &report) {
    // Counts the volumes that have a folder the station may write to. A volume without one is only
    // a Note; the shortage fails the check only if it leaves the count at zero.
    int usable = 0;
    for (const QString &root : volumes.volumes()) {
        // Negative free or total sizes are clamped to zero before grouping, so a volume that
        // reports -1 shows as 0 rather than a negative figure.
        const QString space = groupedMb(qMax<qint64>(0, volumes.freeMb(root))) + QStringLiteral(" MB free of ") +
                              groupedMb(qMax<qint64>(0, volumes.totalMb(root))) + QStringLiteral(" MB");
        const QString folder = volumes.logFolderOf(root, facts.place.folders.program, facts.home);
        if (folder.isEmpty()) {
            report.lines.append({QStringLiteral("disk ") + root,
                                 space + QStringLiteral("; left out: no folder the station may write there"),
                                 State::Note});
            continue;
        }
        ++usable;
        report.lines.append({QStringLiteral("disk ") + root, space + QStringLiteral("; records into ") + folder,
                             State::Ok});
    }
    const bool userMode = settings.get(keys::StorageUserFolder);
    const QString userFolder = settings.get(keys::StorageFolder);
    if (userMode) {
        // The chosen folder counts as present only when it is non-empty and its volume reports
        // more than zero free bytes; a full disk is treated like no disk.
        const bool there = !userFolder.isEmpty() && volumes.freeBytes(volumes.volumeOf(userFolder)) > 0;
        report.lines.append({QStringLiteral("storage mode"),
                             QStringLiteral("the chosen folder ") + userFolder +
                                 (there ? QString() : QStringLiteral(": on no disk, automatic storage takes over")),
                             there ? State::Ok : State::Note});
        // A chosen folder that is present settles storage, so the usable-disk test below is
        // skipped. An absent one falls through to it, because automatic storage takes over.
        if (there) return;
    } else {
        report.lines.append({QStringLiteral("storage mode"), QStringLiteral("automatic"), State::Ok});
    }
    // The only failure in the disk check: storage is automatic, or the chosen folder is absent,
    // and no volume was counted usable.
    if (usable == 0)
        report.lines.append({QStringLiteral("storage"), QStringLiteral("no disk the station may record to"),
                             State::Missing});
}

// Lists every video device by index, then checks each existing slot profile against that list.
void checkCameras(const StationFacts &facts, CheckReport &report) {
    const QList<CaptureDevice> &video = facts.devices.video;
    if (video.isEmpty())
        report.lines.append({QStringLiteral("cameras"),
                             QStringLiteral("none found (no video device, no entry in Profile/sources.lst)"),
                             State::Note});
    for (int i = 0; i < video.size(); ++i)
        report.lines.append({QStringLiteral("camera device %1").arg(i),
                             video[i].name + QStringLiteral(" (") + video[i].url + u')', State::Ok});

    int profiles = 0;
    // Slots without a profile file are skipped without a line; only existing files count towards
    // `profiles`.
    for (int n = 0; n < kCameraSlots; ++n) {
        const QString path = facts.place.folders.profile() + QStringLiteral("cam%1.prf").arg(n);
        if (!QFileInfo::exists(path)) continue;
        ++profiles;
        const QString subject = QStringLiteral("camera slot %1").arg(n);
        CameraProfile profile;
        if (!readProfileFile(path, profile)) {
            report.lines.append({subject, path + QStringLiteral(": not readable"), State::Missing});
            continue;
        }
        const bool active = profile.get(profileKeys::Active);
        const QString title = profile.get(profileKeys::Title);
        // A profile without a video-device key reads as -1 and fails the range test just as an
        // index past the list does. For example, device 3 with two devices found is reported as
        // not there.
        const int device = profile.get(profileKeys::VideoDevice, -1);
        if (device >= 0 && device < video.size()) {
            report.lines.append({subject,
                                 title + QStringLiteral(": ") + video[device].name +
                                     (active ? QStringLiteral(", active") : QStringLiteral(", switched off")),
                                 State::Ok});
        } else {
            // A switched-off slot does not start, so its missing device does not stop anything.
            report.lines.append({subject,
                                 title + QStringLiteral(": its video device ") + profile.text(profileKeys::VideoDevice) +
                                     QStringLiteral(" is not there"),
                                 active ? State::Missing : State::Note});
        }
    }
    // Reached only when none of the sixteen profile files exists, even if some of them were
    // unreadable; in that case this line is only a Note.
    if (profiles == 0)
        report.lines.append({QStringLiteral("camera slots"),
                             QStringLiteral("no profile yet; the first start makes one per video device"),
                             State::Note});
}

// The serial-port line is always written. The modem line is written only when motion SMS is on and
// a modem port is set, and only then can a missing port fail the check.
void checkSerialPorts(const StationFacts &facts, const SystemSettings &settings, CheckReport &report) {
    report.lines.append({QStringLiteral("serial ports"),
                         facts.serialPorts.isEmpty() ? QStringLiteral("none") : facts.serialPorts.join(QStringLiteral(", ")),
                         facts.serialPorts.isEmpty() ? State::Note : State::Ok});
    const QString modemPort = settings.get(keys::ModemPort);
    if (!settings.get(keys::MotionSms) || modemPort.isEmpty()) return;
    // The configured port must match a listed port name exactly, including case.
    const bool there = facts.serialPorts.contains(modemPort);
    report.lines.append({QStringLiteral("SMS modem"),
                         modemPort + (there ? QStringLiteral(": present") : QStringLiteral(": the port is not there")),
                         there ? State::Ok : State::Missing});
}

}  // namespace

// True as soon as any line is Missing; an empty report is never missing anything.
bool CheckReport::missingRequired() const {
    for (const CheckLine &line : lines)
        if (line.state == State::Missing) return true;
    return false;
}

// Counts the Missing lines while printing them, so the summary's number matches the MISSING marks.
// For example, two such lines give "Result: 2 required item(s) missing".
QString CheckReport::text() const {
    QString out;
    int missing = 0;
    for (const CheckLine &line : lines) {
        out += stateMark(line.state).leftJustified(8) + line.subject + QStringLiteral(": ") + line.text + u'\n';
        if (line.state == State::Missing) ++missing;
    }
    out += missing == 0 ? QStringLiteral("Result: the station has what it needs.\n")
                        : QStringLiteral("Result: %1 required item(s) missing (marked MISSING).\n").arg(missing);
    return out;
}

StationFacts gatherStationFacts() {
    StationFacts facts;
    // The program place is chosen first because the capture devices are listed from its profile
    // folder.
    facts.place = chooseProgramPlace(programPlaceFacts());
    facts.home = QDir::homePath();
    facts.devices = listCaptureDevices(facts.place.folders.profile());
    facts.serialPorts = listSerialPorts();
    facts.audio = probeAudioOutput(audioSinkFromEnvironment());
    return facts;
}

// checkSettings must run before checkDisks and checkSerialPorts, which read the settings it
// returns.
CheckReport checkStation(const StationFacts &facts, const VolumeLayer &volumes) {
    CheckReport report;
    checkProgramFolder(facts, volumes, report);
    const SystemSettings settings = checkSettings(facts.place.folders, report);
    checkDisks(facts, volumes, settings, report);
    checkCameras(facts, report);
    checkSerialPorts(facts, settings, report);
    // Without a sound output the voice alerts stay silent and are logged as not played.
    report.lines.append({QStringLiteral("sound output"), facts.audio.text,
                         facts.audio.available ? State::Ok : State::Note});
    return report;
}

int runCheck() {
    const StationFacts facts = gatherStationFacts();
    // The real system volumes are made here; checkStation itself takes any VolumeLayer.
    const auto volumes = makeSystemVolumes();
    const CheckReport report = checkStation(facts, *volumes);
    // Printed in the local 8-bit encoding and flushed before the exit code is returned, so the
    // report is out before the process ends.
    std::fputs(report.text().toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return report.missingRequired() ? 1 : 0;
}

}  // namespace vc
