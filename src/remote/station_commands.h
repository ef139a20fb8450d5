#pragma once
// The station as remote commands see it: the camera slots' states, the REC and ARM toggles,
// the FTP switch, snapshots for the mail outbox (written on a worker) and the live streams.
// The switches that belong to other subsystems (the FTP upload's own switch, the sensor
// inputs, the daily report) come in as functions, so the commands reach them the same way
// the operator does.
#include <QDateTime>
#include <QObject>
#include <functional>

#include "camera/capture/still_writer.h"
#include "platform/serial_worker.h"
#include "remote/command_station.h"

namespace vc {

class ArmingControl;
class CameraSlots;
class EventSink;
class ProgramFolders;
class RecordingControl;

// Cache/email/ + "CAM<n>_YYMMDD_HHMMSS.jpg"; the mail sender sends files named so as
// snapshots.
QString snapshotFile(const QString &emailCache, int n, const QDateTime &when);

class StationCommands : public QObject, public CommandStation {
    Q_OBJECT
public:
    StationCommands(CameraSlots &cameras, RecordingControl &recording, ArmingControl &arming,
                    const ProgramFolders &folders, EventSink &events, QObject *parent = nullptr);
    ~StationCommands() override;

    bool uploadOn(int n) const override;
    bool recording(int n) const override;
    bool armed(int n) const override;
    bool connected(int n) const override;
    bool sensorTriggered(int s) const override;
    void toggleUpload(int n) override;
    void toggleArm(int n) override;
    void toggleRecording(int n, const QString &suffix) override;
    void mailSnapshot(int n) override;
    int streamPort(int n) const override;
    QString title(int n) const override;
    void switchStreamOn(int n) override;
    void writeReport() override;
    void log(const QString &text, int grade) override;

    // The FTP switch of camera n (P_ftp<n>). Unset, the switch turns upload on only for a
    // connected camera and off for any.
    std::function<void(int n)> ftpSwitch;
    // Whether sensor s is triggered (its light red). Unset: no sensor inputs.
    std::function<bool(int s)> sensorState;
    // The daily report, produced now and mailed.
    std::function<void()> report;
    // Local time of a snapshot's name (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Blocks until the snapshots asked for so far are written (tests, exit).
    void waitForSnapshots() { stills_.waitUntilDone(); }

private:
    CameraSlots &cameras_;
    RecordingControl &recording_;
    ArmingControl &arming_;
    const ProgramFolders &folders_;
    EventSink &events_;
    StillWriter stillWriter_;  // the worker's only
    SerialWorker stills_;      // last: its jobs use the writer
};

}  // namespace vc
