#pragma once
// The frame every console page shares: the head (one style sheet, sized for a phone's width),
// the navigation bar (Live, Events, Status, and for admins Settings and Users, and Log out as
// a form with the CSRF token) and the page's own scripts, each a file under /static/ (the
// Content-Security-Policy allows no inline script).
#include <QString>
#include <QStringList>

#include "web/server_route.h"

namespace vc {

// `body` is HTML the caller built (its texts escaped with htmlEscaped); `scripts` are names
// of files under /static/ ("live.js").
QString framedPage(const WebRequest &request, const QString &title, const QString &body,
                   const QStringList &scripts = {});

QString htmlEscaped(const QString &text);

// The hidden field every form of a session carries: <input type="hidden" name="csrf" ...>.
QString csrfField(const WebRequest &request);

// A message box above a page's content: `ok` green, else red. Empty text gives nothing.
QString noticeBox(const QString &text, bool ok);

}  // namespace vc
