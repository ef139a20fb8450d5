#pragma once
// The rules of the alarm settings page, kept apart from its controls: which boxes follow
// which, when a server must be configured first, and what the record-length field accepts.
#include <QString>

namespace vc {

// The motion action boxes of the page.
struct MotionActionBoxes {
    bool capture = false;      // CB_motion_capture
    bool record = false;       // CB_motion_rec
    bool mail = false;         // CB_motion_mail
    bool ftp = false;          // CB_motion_ftp
    bool launchFile = false;   // CB_motion_launch_file
    bool mailFtpEnabled = true;  // CB_motion_mail and CB_motion_ftp can be ticked
};

enum class MotionBox { Capture, Record, Mail, Ftp };

// What the page asks after a click: nothing, or whether to open the server settings.
enum class ServerQuestion { None, FtpServer, MailServer };

// `mailActionClicked`: the boxes after `clicked` changed (its new state is in `boxes`),
// and the question to ask ("msg_ftp_config" / "msg_mail_config") when the ticked channel
// has no server yet.
ServerQuestion mailActionClicked(MotionActionBoxes &boxes, MotionBox clicked, const QString &ftpServer,
                                   const QString &smtpServer);

// `launchFileToggled`: appending the frame's name needs a frame.
void launchFileToggled(MotionActionBoxes &boxes);

// `E_motion_rec_lengthKeyUp`: whether a key code is accepted in the record-length field
// (digits and the editing keys), and the field's text afterwards. A rejected key, a zero
// and an empty field all restore "15".
bool recordLengthKeyAccepted(int keyCode);
QString recordLengthAfterKey(int keyCode, const QString &text);

}  // namespace vc
