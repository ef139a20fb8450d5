#pragma once
// Why reading a camera's streams through ONVIF failed, in the operator's words (keys
// onvif_fail_* of the language file).
#include <QString>

namespace vc {

class InterfaceTexts;

enum class OnvifFailure {
    NoAnswer,        // nothing listens, the connection broke, or no reply within the deadline
    WrongPassword,   // the device refused the user name or password
    NoMediaService,  // the device names no media service
    NoProfile,       // the media service offers no profile with a stream
    Garbage,         // a reply that is not a SOAP answer
    Refused,         // any other fault; the device's own reason follows
};

// "The camera at http://... did not answer: ..." ; `detail` is the device's own reason
// for a refusal.
QString onvifFailureText(const InterfaceTexts &texts, OnvifFailure failure, const QString &address,
                         const QString &detail = QString());

}  // namespace vc
