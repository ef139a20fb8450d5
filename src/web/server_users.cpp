// /users (admins): the console's users, added, given another role or password, removed.
// Hashing a password is slow on purpose: it runs on a pool thread and the page answers once
// it is done. The last admin cannot be removed or made a viewer here (the console would lock
// everyone out); the command line can still do it.
#include <QUrl>

#include "core/log_grades.h"
#include "platform/pool_job.h"
#include "web/account_store.h"
#include "web/server_page.h"
#include "web/server_pages.h"
#include "web/session_store.h"

namespace vc {
namespace {

// Values are fully percent-decoded; a missing field yields an empty string.
QString field(const WebRequest &request, const char *name) {
    return request.form().queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

// Back to the list with a message for the operator.
void backToUsers(const WebReplyPtr &reply, const QString &message, bool ok) {
    // Every action ends in a redirect back to the list, carrying its outcome in the query. The
    // message is percent-encoded so spaces, "&" and "=" survive: "bob added as viewer" becomes
    // "/users?done=bob%20added%20as%20viewer", which `usersBody` decodes again.
    reply->redirect(QStringLiteral("/users?%1=%2")
                        .arg(ok ? QStringLiteral("done") : QStringLiteral("refused"),
                             QString::fromUtf8(QUrl::toPercentEncoding(message))));
}

// Each role's name serves as both value and label, and the current role is preselected; new users
// default to viewer.
QString roleChoice(WebRole current) {
    QString options;
    for (WebRole r : {WebRole::Viewer, WebRole::Admin})
        options += QStringLiteral("<option value=\"%1\"%2>%1</option>")
                       .arg(webRoleName(r), r == current ? QStringLiteral(" selected") : QString());
    return QStringLiteral("<select name=\"role\">%1</select>").arg(options);
}

// Each row holds three separate forms, each carrying the CSRF field and the user's name as a
// hidden input; only the role form carries the select. The name is escaped once and reused for the
// cell, the hidden value and the confirmation text.
QString usersBody(const WebRequest &request, const QVector<WebAccount> &accounts) {
    QString rows;
    for (const WebAccount &a : accounts) {
        const QString name = htmlEscaped(a.name);
        const QString hidden = csrfField(request) + QStringLiteral("<input type=\"hidden\" name=\"name\" value=\"%1\">").arg(name);
        rows += QStringLiteral(
                    "<tr><td>%1</td><td><form class=\"inline\" method=\"post\" action=\"/users/role\">%2%3"
                    "<button type=\"submit\">Set role</button></form></td>"
                    "<td><form class=\"inline\" method=\"post\" action=\"/users/password\">%2"
                    "<input type=\"password\" name=\"password\" autocomplete=\"new-password\" placeholder=\"new password\" "
                    "required><button type=\"submit\">Set password</button></form></td>"
                    "<td><form class=\"inline\" method=\"post\" action=\"/users/remove\">%2"
                    "<button type=\"submit\" class=\"danger\" data-confirm=\"Remove %1?\">Remove</button></form></td></tr>")
                    .arg(name, hidden, roleChoice(a.role));
    }
    // These are the outcome messages put in the query by `backToUsers`; a missing key yields an
    // empty string for `noticeBox`.
    const QString done = request.query.queryItemValue(QStringLiteral("done"), QUrl::FullyDecoded);
    const QString refused = request.query.queryItemValue(QStringLiteral("refused"), QUrl::FullyDecoded);
    return QStringLiteral("<h1>Users</h1>%1%2<div class=\"scroll\"><table id=\"users\"><thead><tr><th>User</th><th>Role</th>"
                          "<th>Password</th><th></th></tr></thead><tbody>%3</tbody></table></div>"
                          "<h2>Add a user</h2><form class=\"stacked\" method=\"post\" action=\"/users/add\">%4"
                          "<label>Name <input name=\"name\" required pattern=\"[A-Za-z0-9._\\-]{1,32}\"></label>"
                          "<label>Role %5</label>"
                          "<label>Password <input type=\"password\" name=\"password\" autocomplete=\"new-password\" "
                          "required minlength=\"%6\"></label>"
                          "<label>Password again <input type=\"password\" name=\"again\" autocomplete=\"new-password\" "
                          "required></label><button type=\"submit\">Add</button></form>")
        .arg(noticeBox(done, true), noticeBox(refused, false), rows, csrfField(request), roleChoice(WebRole::Viewer),
             QString::number(AccountStore::kMinPasswordLength));
}

// Counts the admins while noting whether `name` is one of them. It answers true only when `name`
// is the single admin; with admins alice and bob, removing alice gives false. An unknown name also
// gives false, leaving the store to refuse it.
bool isLastAdmin(AccountStore &accounts, const QString &name) {
    int admins = 0;
    bool isAdmin = false;
    for (const WebAccount &a : accounts.accounts()) {
        if (a.role != WebRole::Admin) continue;
        ++admins;
        isAdmin = isAdmin || a.name == name;
    }
    return isAdmin && admins == 1;
}

}  // namespace

void addUserPages(WebRoutes &routes, WebContext &context, SessionStore &sessions) {
    routes.get(QStringLiteral("/users"), WebRole::Admin, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        reply->html(framedPage(request, QStringLiteral("Users"), usersBody(request, context.accounts.accounts()),
                               {QStringLiteral("console.js")}));
    });

    // A change that hashes a password: on the pool, the answer on the web thread.
    auto slowChange = [&context](const WebReplyPtr &reply, std::function<QString()> change, QString done,
                                 std::function<void()> after) {
        // The pool job captures `calls` and the strings by value. `change` returns an empty string
        // on success or the problem text, and its result is carried back to the web thread, where
        // `after` and the redirect run.
        const MainThreadCalls calls = context.calls;
        runOnPool([calls, reply, change = std::move(change), done, after = std::move(after)] {
            const QString problem = change();
            calls.onWebThread([reply, problem, done, after] {
                // `after` (logging and closing sessions) runs only when the change succeeded.
                if (problem.isEmpty()) after();
                backToUsers(reply, problem.isEmpty() ? done : problem, problem.isEmpty());
            });
        });
    };

    // The name is trimmed, the password is not. The two passwords are compared before any hashing,
    // so a mismatch is refused without a trip to the pool.
    routes.post(QStringLiteral("/users/add"), WebRole::Admin, [&context, slowChange](const WebRequest &request,
                                                                                     const WebReplyPtr &reply) {
        const QString name = field(request, "name").trimmed(), password = field(request, "password");
        const WebRole role = webRoleFromName(field(request, "role"));
        if (password != field(request, "again")) return backToUsers(reply, QStringLiteral("the two passwords differ"), false);
        // The pool job gets a pointer to the store plus copies of the strings, never the request.
        // The `after` step copies the request so it can still log it once hashing has finished.
        AccountStore *accounts = &context.accounts;
        slowChange(reply, [accounts, name, role, password] { return accounts->add(name, role, password); },
                   QStringLiteral("%1 added as %2").arg(name, webRoleName(role)),
                   [&context, request, name, role] {
                       context.logChange(request, QStringLiteral("added the web user %1 as %2").arg(name, webRoleName(role)));
                   });
    });

    routes.post(QStringLiteral("/users/password"), WebRole::Admin,
                [&context, &sessions, slowChange](const WebRequest &request, const WebReplyPtr &reply) {
        const QString name = field(request, "name"), password = field(request, "password");
        AccountStore *accounts = &context.accounts;
        // The sessions of the admin who made the change are kept, so changing one's own password
        // does not log out the page that did it; other users' sessions are closed.
        slowChange(reply, [accounts, name, password] { return accounts->setPassword(name, password); },
                   QStringLiteral("the password of %1 changed").arg(name), [&context, &sessions, request, name] {
                       // Whoever logged in with the old password logs in again.
                       if (name != request.user) sessions.closeUser(name);
                       context.logChange(request, QStringLiteral("changed the password of the web user %1").arg(name));
                   });
    });

    // A role change hashes nothing, so it runs directly in the handler. Only a demotion is
    // checked: making the last admin a viewer is refused, while making anyone an admin is not.
    routes.post(QStringLiteral("/users/role"), WebRole::Admin, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const QString name = field(request, "name");
        const WebRole role = webRoleFromName(field(request, "role"));
        if (role != WebRole::Admin && isLastAdmin(context.accounts, name))
            return backToUsers(reply, QStringLiteral("%1 is the last admin").arg(name), false);
        const QString problem = context.accounts.setRole(name, role);
        if (problem.isEmpty())
            context.logChange(request, QStringLiteral("made the web user %1 %2").arg(name, webRoleName(role)));
        backToUsers(reply, problem.isEmpty() ? QStringLiteral("%1 is %2 now").arg(name, webRoleName(role)) : problem,
                    problem.isEmpty());
    });

    // The last-admin check comes before the store is touched. On success the removed user's
    // sessions are closed at once and the change is logged.
    routes.post(QStringLiteral("/users/remove"), WebRole::Admin,
                [&context, &sessions](const WebRequest &request, const WebReplyPtr &reply) {
        const QString name = field(request, "name");
        if (isLastAdmin(context.accounts, name))
            return backToUsers(reply, QStringLiteral("%1 is the last admin").arg(name), false);
        const QString problem = context.accounts.remove(name);
        if (problem.isEmpty()) {
            sessions.closeUser(name);
            context.logChange(request, QStringLiteral("removed the web user %1").arg(name));
        }
        backToUsers(reply, problem.isEmpty() ? QStringLiteral("%1 removed").arg(name) : problem, problem.isEmpty());
    });
}

}  // namespace vc
