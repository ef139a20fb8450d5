#pragma once
// What the console's settings pages share: a posted field's value, the message a page shows
// after a change, the redirect back to a page with that message, a check box.
#include <QString>
#include <QUrlQuery>

#include "web/server_route.h"

namespace vc {

QString formValue(const QUrlQuery &form, const QString &name);
// The "done" or "refused" message a page was sent back with, as a notice box.
QString messages(const WebRequest &request);
// Answers a change by sending the browser back to `path` with `message` ("done" when `ok`).
void backTo(const WebReplyPtr &reply, const QString &path, const QString &message, bool ok);
// A box named `name` with the value "True" when ticked.
QString checkBox(const char *name, const char *caption, bool on);

}  // namespace vc
