/*
 * Builds the HTML that console pages share: escaped text, the CSRF hidden field, a notice box and
 * the full page frame. framedPage adds a navigation bar only for a request that has a user. It
 * turns script names into tags and places the title, scripts, navigation and body into one
 * document. The body is inserted as given, so escaping its texts is left to the caller.
 */
#include "web/server_page.h"

namespace vc {

QString htmlEscaped(const QString &text) {
    // toHtmlEscaped covers &, <, > and the double quote; the single quote is added so text may sit
    // in an attribute quoted either way. For example "O'Neil <x>" becomes "O&#39;Neil &lt;x&gt;".
    return text.toHtmlEscaped().replace(u'\'', QLatin1String("&#39;"));
}

QString csrfField(const WebRequest &request) {
    // A request without a session token gets no field, so a form built from it has none.
    if (request.csrf.isEmpty()) return {};
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"%1\">").arg(QString::fromLatin1(request.csrf));
}

QString noticeBox(const QString &text, bool ok) {
    if (text.isEmpty()) return {};
    return QStringLiteral("<p class=\"notice %1\">%2</p>").arg(ok ? QStringLiteral("ok") : QStringLiteral("bad"),
                                                             htmlEscaped(text));
}

QString framedPage(const WebRequest &request, const QString &title, const QString &body, const QStringList &scripts) {
    QString nav;
    if (!request.user.isEmpty()) {
        struct Item {
            const char *path, *label;
            bool adminOnly;
        };
        static const Item items[] = {{"/live", "Live", false},       {"/events", "Events", false},
                                     {"/status", "Status", false},   {"/settings", "Settings", true},
                                     {"/users", "Users", true}};
        nav += QStringLiteral("<nav><ul>");
        for (const Item &item : items) {
            // Settings and Users are shown only to the Admin role.
            if (item.adminOnly && request.role != WebRole::Admin) continue;
            const QString path = QLatin1String(item.path);
            // An item is marked current on its own path or any path below it. /settings/mail marks
            // Settings, but /livex does not mark /live, because the prefix test needs the '/'.
            const bool here = request.path == path || request.path.startsWith(path + u'/');
            nav += QStringLiteral("<li><a href=\"%1\"%2>%3</a></li>")
                       .arg(path, here ? QStringLiteral(" class=\"here\" aria-current=\"page\"") : QString(),
                            QLatin1String(item.label));
        }
        nav += QStringLiteral("<li class=\"logout\"><form method=\"post\" action=\"/logout\">%1"
                              "<button type=\"submit\">Log out %2</button></form></li></ul></nav>")
                   .arg(csrfField(request), htmlEscaped(request.user));
    }
    QString scriptTags;
    for (const QString &s : scripts)
        scriptTags += QStringLiteral("<script src=\"/static/%1\" defer></script>").arg(htmlEscaped(s));
    // The four-argument arg fills every place in one pass. A "%1" that appears inside the title,
    // the user's name or the body is therefore left as it is.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1 - Vigilcore</title><link rel=\"stylesheet\" href=\"/static/console.css\">%2"
                          "</head><body><header><span class=\"brand\">Vigilcore</span>%3</header>"
                          "<main>%4</main></body></html>\n")
        .arg(htmlEscaped(title), scriptTags, nav, body);
}

}  // namespace vc
