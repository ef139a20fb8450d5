/*
 * Helpers for the settings pages' post-and-redirect round trip: a change is answered by
 * redirecting with its message in the "done" or "refused" query field, and the page turns that
 * field back into a notice box.
 */
#include "web/server_forms.h"

#include <QUrl>

#include "web/server_page.h"

namespace vc {

QString formValue(const QUrlQuery &form, const QString &name) {
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

QString messages(const WebRequest &request) {
    return noticeBox(request.query.queryItemValue(QStringLiteral("done"), QUrl::FullyDecoded), true) +
           noticeBox(request.query.queryItemValue(QStringLiteral("refused"), QUrl::FullyDecoded), false);
}

// The message is percent-encoded, so "Saved ok" sent back to /users becomes
// /users?done=Saved%20ok.
void backTo(const WebReplyPtr &reply, const QString &path, const QString &message, bool ok) {
    reply->redirect(path + (ok ? QStringLiteral("?done=") : QStringLiteral("?refused=")) +
                    QString::fromUtf8(QUrl::toPercentEncoding(message)));
}

QString checkBox(const char *name, const char *caption, bool on) {
    return QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"%1\" value=\"True\"%2> %3</label>")
        .arg(QLatin1String(name), on ? QStringLiteral(" checked") : QString(), QLatin1String(caption));
}

}  // namespace vc
