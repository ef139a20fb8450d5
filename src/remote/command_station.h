#pragma once
// What a remote command may ask of the station: the states it reports and the switches it
// turns. The command interpreter sees nothing else, so a table of command texts can drive
// it against a fake; StationCommands is the station's own.
#include <QString>

namespace vc {

class CommandStation {
public:
    static constexpr int kCameras = 16;
    static constexpr int kSensors = 8;

    virtual ~CommandStation() = default;

    // States, as the lights show them.
    virtual bool uploadOn(int n) const = 0;   // P_ftp<n> lime
    virtual bool recording(int n) const = 0;  // P_rec<n> red
    virtual bool armed(int n) const = 0;      // P_arm<n> blue
    virtual bool connected(int n) const = 0;  // the capture control delivers
    virtual bool sensorTriggered(int s) const = 0;  // P_sen<s> red

    // The toggles, each as the operator's click.
    virtual void toggleUpload(int n) = 0;
    virtual void toggleArm(int n) = 0;
    // The REC toggle with `suffix` on its log line.
    virtual void toggleRecording(int n, const QString &suffix) = 0;
    // Saves camera n's current picture for the mail outbox; a failure is ignored.
    virtual void mailSnapshot(int n) = 0;
    // The live stream of camera n: its port and title, and switching it on.
    virtual int streamPort(int n) const = 0;
    virtual QString title(int n) const = 0;
    virtual void switchStreamOn(int n) = 0;
    // Produces the daily report now; it reaches the recipients by mail.
    virtual void writeReport() = 0;
    // A line for the log.
    virtual void log(const QString &text, int grade) = 0;
};

}  // namespace vc
