/*
 * Builds the station's remote-control parts and keeps them in line with the settings. One command
 * lambda wraps runCommand and is shared by the TCP server and the mail check. The streams are
 * prepared again only when the authentication code or the listen address differs from the values
 * they were last prepared with. startUp and settingsSaved both pass through followStreams before
 * they touch the TCP server.
 */
#include "remote/remote_control.h"

#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "core/program_folders.h"
#include "remote/command_interpreter.h"
#include "remote/command_server.h"
#include "remote/mail_commands.h"
#include "remote/remote_view.h"
#include "remote/station_commands.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {

RemoteControl::RemoteControl(Seams seams, CameraSlots &cameras, RecordingControl &recording, ArmingControl &arming,
                             QObject *parent)
    : QObject(parent), seams_(seams), cameras_(cameras) {
    commands_ = std::make_unique<StationCommands>(cameras, recording, arming, seams.folders, seams.events);
    // The code is read from the settings on each call, so a newly saved code is used without
    // rebuilding the server.
    auto code = [this] { return seams_.settings.get(keys::CommandAuthCode); };
    auto command = [this](const QString &text) { return runCommand(text); };
    server_ = std::make_unique<CommandServer>(seams.texts, seams.events, code, command);
    server_->greeting = QStringLiteral("Vigilcore ") + QStringLiteral(VIGILCORE_VERSION) + QStringLiteral(" Remote Control");
    mail_ = std::make_unique<MailCommands>(seams.settings, seams.texts, seams.events,
                                           seams.folders.emailCache() + QStringLiteral("feedback.cmd"), command);
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        // Each camera's name is captured by value, so each refused stream login is logged with its
        // peer, camera and failure count.
        const QString camera = cameras.slot(n).name();
        connect(&cameras.slot(n).stream, &StreamPublisher::loginRefused, this,
                [this, camera](const QString &peer, int failures) {
                    seams_.events.logLine(seams_.texts.msg(QStringLiteral("log_stream_login_fail")) + peer +
                                          QStringLiteral(" (") + camera + QStringLiteral(", ") +
                                          QString::number(failures) + u')',
                                      grade::Warning);
                });
    }
}

RemoteControl::~RemoteControl() = default;

QString RemoteControl::runCommand(const QString &text) {
    return vc::runCommand(text, seams_.settings.get(keys::CommandAuthCode),
                       seams_.texts.msg(QStringLiteral("log_ext_cmd")), *commands_);
}

bool RemoteControl::remoteOn() const {
    return seams_.settings.get(keys::CommandPort) || seams_.settings.get(keys::MailCommands);
}

void RemoteControl::prepareRemoteView() {
    const QString code = seams_.settings.get(keys::CommandAuthCode);
    const QString bind = seams_.settings.get(keys::ListenAddress).trimmed();
    if (!vc::prepareRemoteView(cameras_, code, bind))
        seams_.events.logLine(seams_.texts.msg(QStringLiteral("log_stream_no_code")), grade::Error);
    // These are recorded even when the code is empty, so later saves do not prepare again and
    // repeat the missing-code log until the code or the address changes.
    streamsPrepared_ = true;
    preparedCode_ = code;
    preparedBind_ = bind;
}

// Either remote path may switch the streams on, so both prepare them; with neither, none
// serves.
void RemoteControl::followStreams() {
    if (!remoteOn()) {
        // With both paths off, every stream is switched off and the flag is cleared, so turning a
        // path back on prepares the streams again.
        for (int n = 0; n < CameraSlots::kCount; ++n) cameras_.slot(n).stream.setServerMode(false);
        streamsPrepared_ = false;
        return;
    }
    const QString code = seams_.settings.get(keys::CommandAuthCode);
    const QString bind = seams_.settings.get(keys::ListenAddress).trimmed();
    // An unchanged code and address leave the streams alone, including any a REMOTE_VIEW has
    // switched on.
    if (!streamsPrepared_ || code != preparedCode_ || bind != preparedBind_) prepareRemoteView();
}

bool RemoteControl::openServer() {
    const QString port = seams_.settings.text(keys::CommandPortNumber);
    if (!server_->open(port, seams_.settings.get(keys::ListenAddress))) return false;
    seams_.events.logLine(seams_.texts.msg(QStringLiteral("log_remote_tcp_on")) + port.trimmed(), grade::Warning);
    return true;
}

void RemoteControl::startUp() {
    const SystemSettings &s = seams_.settings;
    followStreams();
    if (s.get(keys::CommandPort) && !openServer())
        seams_.events.logLine(seams_.texts.msg(QStringLiteral("msg_invalid_tcp_port")), grade::Error);
    if (s.get(keys::MailCommands))
        seams_.events.logLine(seams_.texts.msg(QStringLiteral("log_remote_email_on")) + s.get(keys::PopServer),
                          grade::Warning);
    // The mail timer is started even when mail commands are off.
    mail_->pollTimer.start();
}

bool RemoteControl::settingsSaved() {
    followStreams();
    // Turning the port off closes the server and reports success.
    if (!seams_.settings.get(keys::CommandPort)) {
        server_->close();
        return true;
    }
    if (server_->isListening()) return true;  // a new port takes effect at the next start
    return openServer();
}

}  // namespace vc
