#pragma once
// Remote control as the station runs it: the command interpreter over the station's
// switches, the TCP command server, the mail check, and the live streams' ports and
// password. Start-up opens what the settings ask for; each save of the settings follows
// them again (settingsSaved).
#include <QObject>
#include <QString>
#include <memory>

namespace vc {

class ArmingControl;
class CameraSlots;
class CommandServer;
class EventSink;
class InterfaceTexts;
class MailCommands;
class ProgramFolders;
class RecordingControl;
class StationCommands;
class SystemSettings;

class RemoteControl : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;
        const SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    RemoteControl(Seams seams, CameraSlots &cameras, RecordingControl &recording, ArmingControl &arming,
                  QObject *parent = nullptr);
    ~RemoteControl() override;

    // Start-up: the streams prepared when mail or TCP control is on; the TCP server opened
    // with "log_remote_tcp_on" (or "msg_invalid_tcp_port"); "log_remote_email_on"; the mail
    // timer started.
    void startUp();
    // After the settings were saved: the TCP server opened or closed as `CB_remote_tcp` says
    // (a server already open keeps its port), the streams prepared again when the code or
    // the listen address changed. False when the server should open and cannot: the caller
    // shows "msg_invalid_tcp_port".
    bool settingsSaved();

    // The command interpreter on the station, for both paths.
    QString runCommand(const QString &text);
    void prepareRemoteView();

    StationCommands &commands() { return *commands_; }
    CommandServer &server() { return *server_; }
    MailCommands &mail() { return *mail_; }

private:
    bool remoteOn() const;
    bool openServer();
    void followStreams();

    Seams seams_;
    CameraSlots &cameras_;
    std::unique_ptr<StationCommands> commands_;
    std::unique_ptr<CommandServer> server_;
    std::unique_ptr<MailCommands> mail_;
    bool streamsPrepared_ = false;
    QString preparedCode_, preparedBind_;
};

}  // namespace vc
