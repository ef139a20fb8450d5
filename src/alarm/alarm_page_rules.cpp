#include "alarm/alarm_page_rules.h"

namespace vc {

ServerQuestion mailActionClicked(MotionActionBoxes &boxes, MotionBox clicked, const QString &ftpServer,
                                   const QString &smtpServer) {
    if (!boxes.capture) boxes.launchFile = false;
    if (!boxes.record && !boxes.capture) {
        // Nothing to send: the channels are switched off and cannot be ticked.
        boxes.mail = boxes.ftp = false;
        boxes.mailFtpEnabled = false;
        return ServerQuestion::None;
    }
    boxes.mailFtpEnabled = true;
    if (clicked == MotionBox::Ftp && boxes.ftp && ftpServer.trimmed().isEmpty()) return ServerQuestion::FtpServer;
    if (clicked == MotionBox::Mail && boxes.mail && smtpServer.trimmed().isEmpty()) return ServerQuestion::MailServer;
    return ServerQuestion::None;
}

void launchFileToggled(MotionActionBoxes &boxes) {
    if (boxes.launchFile) boxes.capture = true;
}

bool recordLengthKeyAccepted(int keyCode) {
    if (keyCode >= 48 && keyCode <= 57) return true;  // 0 to 9
    switch (keyCode) {
    case 8: case 9: case 13: case 16: case 37: case 39: case 46: return true;
    default: return false;
    }
}

QString recordLengthAfterKey(int keyCode, const QString &text) {
    if (!recordLengthKeyAccepted(keyCode)) return QStringLiteral("15");
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // An emptied field is no length either: it gets the default like a zero.
    if (!ok || seconds == 0) return QStringLiteral("15");
    return text;
}

}  // namespace vc
