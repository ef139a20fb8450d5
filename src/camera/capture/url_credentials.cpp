#include "camera/capture/url_credentials.h"

#include <QRegularExpression>

namespace vc {

QString withoutCredentials(const QString &text) {
    // The user information ends at the last '@' before the path: a password may hold an '@'.
    // One compiled pattern per thread: capture threads and the main thread both call this.
    thread_local const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/\\s]*@"));
    thread_local const QRegularExpression secretParameter(
        QStringLiteral("([?&;][A-Za-z0-9_.-]*(?:user|usr|login|pass|pwd|psw|key|token|auth|secret)[A-Za-z0-9_.-]*=)"
                       "[^&;#\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1Char('@')) && !text.contains(QLatin1Char('='))) return text;
    QString out = text;
    out.replace(userInfo, QStringLiteral("\\1"));
    out.replace(secretParameter, QStringLiteral("\\1***"));
    return out;
}

}  // namespace vc
