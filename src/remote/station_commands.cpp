/*
 * Carries out the command interpreter's requests on the station. Queries and toggles go straight
 * to the camera slots and to the recording and arming controls. The optional ftpSwitch,
 * sensorState and report callbacks take over where they are set. A snapshot's frame is taken on
 * the calling thread, and the "remote:stills" worker encodes it and writes it to the email cache.
 */
#include "remote/station_commands.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "alarm/arming_control.h"
#include "camera/camera_slots.h"
#include "camera/capture/frame_feed.h"
#include "core/event_sink.h"
#include "core/program_folders.h"
#include "recording/recording_control.h"

namespace vc {

QString snapshotFile(const QString &emailCache, int n, const QDateTime &when) {
    // The name is CAM<n>_yyMMdd_HHmmss.jpg joined straight onto emailCache, so the cache path must
    // end with a separator.
    return emailCache + QStringLiteral("CAM") + QString::number(n) + u'_' + when.toString(QStringLiteral("yyMMdd_HHmmss")) +
           QStringLiteral(".jpg");
}

StationCommands::StationCommands(CameraSlots &cameras, RecordingControl &recording, ArmingControl &arming,
                                 const ProgramFolders &folders, EventSink &events, QObject *parent)
    : QObject(parent), cameras_(cameras), recording_(recording), arming_(arming), folders_(folders), events_(events),
      stills_(this, "remote:stills") {}

StationCommands::~StationCommands() = default;

bool StationCommands::uploadOn(int n) const { return cameras_.slot(n).uploadOn(); }
bool StationCommands::recording(int n) const { return cameras_.slot(n).recording(); }
bool StationCommands::armed(int n) const { return cameras_.slot(n).armed(); }
bool StationCommands::connected(int n) const { return cameras_.slot(n).capture().isConnected(); }
// Without a sensorState callback, every sensor reads as not triggered.
bool StationCommands::sensorTriggered(int s) const { return sensorState && sensorState(s); }

void StationCommands::toggleUpload(int n) {
    // A set ftpSwitch fully replaces the built-in toggle below.
    if (ftpSwitch) {
        ftpSwitch(n);
        return;
    }
    CameraSlot &s = cameras_.slot(n);
    // Upload is switched on only for a connected camera; switching it off always works.
    if (s.uploadOn()) s.setUploadOn(false);
    else if (s.capture().isConnected()) s.setUploadOn(true);
}

void StationCommands::toggleArm(int n) { arming_.toggleArmed(n); }

void StationCommands::toggleRecording(int n, const QString &suffix) {
    // The note is set on every call, also when the toggle stops a recording.
    cameras_.slot(n).setRecordingNote(suffix);
    recording_.toggleRecording(n);
}

void StationCommands::mailSnapshot(int n) {
    // Taking the picture costs a reference; encoding and writing it are the worker's.
    auto picture = std::make_shared<const FrameSnapshot>(cameras_.slot(n).capture().frames()->latest());
    // The file name carries the time of the request, not the time of the write.
    const QString file = snapshotFile(folders_.emailCache(), n, now());
    stills_.run([this, picture, file] {
        QDir().mkpath(QFileInfo(file).path());
        stillWriter_.write(*picture, file, 80);  // a picture that cannot be saved is left out
    });
}

int StationCommands::streamPort(int n) const { return cameras_.slot(n).stream.serverPort(); }
QString StationCommands::title(int n) const { return cameras_.slot(n).title(); }

void StationCommands::switchStreamOn(int n) {
    StreamPublisher &stream = cameras_.slot(n).stream;
    // A stream that is already serving is left as it is.
    if (!stream.serverMode()) stream.setServerMode(true);
}

void StationCommands::writeReport() {
    if (report) report();
}

void StationCommands::log(const QString &text, int grade) { events_.logLine(text, grade); }

}  // namespace vc
