/*
 * Builds the operator's message for a failure. It maps the kind to an onvif_fail_* key, reads that
 * text, and puts the address in place of %1 and the detail in place of %2.
 */
#include "net/onvif_failure.h"

#include "settings/interface_texts.h"

namespace vc {

QString onvifFailureText(const InterfaceTexts &texts, OnvifFailure failure, const QString &address,
                         const QString &detail) {
    // Refused is the default key. The switch overrides it for every other kind.
    const char *key = "onvif_fail_refused";
    switch (failure) {
    case OnvifFailure::NoAnswer: key = "onvif_fail_no_answer"; break;
    case OnvifFailure::WrongPassword: key = "onvif_fail_password"; break;
    case OnvifFailure::NoMediaService: key = "onvif_fail_no_media"; break;
    case OnvifFailure::NoProfile: key = "onvif_fail_no_profile"; break;
    case OnvifFailure::Garbage: key = "onvif_fail_garbage"; break;
    case OnvifFailure::Refused: break;
    }
    QString text = texts.msg(QLatin1String(key));
    // A missing translation falls back to "address: detail".
    if (text.isEmpty()) text = QStringLiteral("%1: %2");
    // One pass, so a '%2' inside the address is never taken for the place of the detail.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
            out += text[i + 1] == u'1' ? address : detail;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace vc
