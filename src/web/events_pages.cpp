/*
 * Registers the /events HTML page, the /api/events JSON endpoint and the /thumb/<id>.jpg route,
 * each needing at least the viewer role. Both event routes parse the query into an EventsRequest.
 * A bad query is answered with 400 at once; a good one is read on a pool thread through readOnPool
 * and answered from the web thread, with 503 when the log could not be read. The HTML page
 * rebuilds the filter form from the query as it was sent, renders each row as a list item, and
 * links to the newest and to the next older page by rewriting only the "after" parameter.
 * Thumbnails are answered by one shared EventThumbnails object that the route's lambda keeps
 * alive.
 */
#include "web/events_pages.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <functional>
#include <memory>

#include "platform/pool_job.h"
#include "web/events_listing.h"
#include "web/events_request.h"
#include "web/events_thumbnails.h"
#include "web/server_page.h"

namespace vc {
namespace {

// The grade select offers grades 1 to 5 as minimums, plus 0 for any grade.
constexpr int kGrades = 5;

// Reads the page on a pool thread; `done` gets it on the web thread.
void readOnPool(WebContext &context, const EventsRequest &request, std::function<void(const EventsPage &)> done) {
    // The database path, the call relay and the callback are captured by value, so the job never
    // reads context from the pool thread.
    runOnPool([database = context.folders.database(), request, calls = context.calls, done = std::move(done)]() mutable {
        EventsPage page = readEventsPage(database, request);
        // The page is moved into the call queued for the web thread, and done runs there.
        calls.onWebThread([done = std::move(done), page = std::move(page)] { done(page); });
    });
}

// The query of this page with `after` set to `key` (empty: the newest page), as a link.
QString pageLink(const QUrlQuery &filters, const QString &key) {
    // The old "after" and every empty parameter are dropped and the rest re-encoded.
    // "camera=2&text=&after=abc" with key "xyz" gives "/events?camera=2&after=xyz", which is then
    // HTML-escaped for use in an href, turning each & into &amp;.
    QStringList items;
    for (const auto &item : filters.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("after") || item.second.isEmpty()) continue;
        items << QString::fromLatin1(QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second));
    }
    if (!key.isEmpty()) items << QStringLiteral("after=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
    return htmlEscaped(QStringLiteral("/events") + (items.isEmpty() ? QString() : u'?' + items.join(u'&')));
}

QString selected(bool on) { return on ? QStringLiteral(" selected") : QString(); }
QString checked(bool on) { return on ? QStringLiteral(" checked") : QString(); }

QString filterForm(const QUrlQuery &sent, const EventFilter &f, const StationSnapshot &snapshot) {
    // The From and To fields echo the text as sent, escaped, rather than the parsed dates, so the
    // user sees what they typed.
    auto sentValue = [&sent](const char *name) { return htmlEscaped(sent.queryItemValue(QLatin1String(name), QUrl::FullyDecoded)); };
    QString cameras = QStringLiteral("<option value=\"\">All cameras</option>");
    for (const CameraSnapshot &c : snapshot.cameras) {
        // Unconfigured cameras are left out, except the one currently filtered on, so the select
        // can still show the current choice.
        if (!c.configured && c.number != f.camera) continue;
        cameras += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                       .arg(QString::number(c.number), selected(c.number == f.camera), htmlEscaped(c.name));
    }
    QString grades = QStringLiteral("<option value=\"0\">Any grade</option>");
    for (int g = 1; g <= kGrades; ++g)
        grades += QStringLiteral("<option value=\"%1\"%2>%3 or higher</option>")
                      .arg(QString::number(g), selected(g == f.minGrade), QString(g, u'*'));
    return QStringLiteral(
               "<form method=\"get\" action=\"/events\" class=\"event-filters\">"
               "<label>From <input type=\"date\" name=\"from\" value=\"%1\"></label>"
               "<label>To <input type=\"date\" name=\"to\" value=\"%2\"></label>"
               "<label>Camera <select name=\"camera\">%3</select></label>"
               "<label>Grade <select name=\"grade\">%4</select></label>"
               "<label class=\"grow\">Text <input type=\"search\" name=\"text\" value=\"%5\" maxlength=\"%6\"></label>"
               "<fieldset class=\"kinds\"><legend>Kinds</legend>"
               "<label class=\"check\"><input type=\"checkbox\" name=\"kind\" value=\"system\"%7> System</label>"
               "<label class=\"check\"><input type=\"checkbox\" name=\"kind\" value=\"still\"%8> Stills</label>"
               "<label class=\"check\"><input type=\"checkbox\" name=\"kind\" value=\"recording\"%9> Recordings</label>"
               "<label class=\"check\"><input type=\"checkbox\" name=\"kind\" value=\"sensor\"%10> Sensors</label>"
               "</fieldset><button type=\"submit\">Show</button></form>")
        .arg(sentValue("from"), sentValue("to"), cameras, grades, htmlEscaped(f.text), QString::number(EventsRequest::kMaxText),
             checked(f.system), checked(f.stills), checked(f.recordings), checked(f.sensors));
}

QString kindLabel(EventKind kind) {
    switch (kind) {
    case EventKind::System: return QStringLiteral("System");
    case EventKind::Still: return QStringLiteral("Still");
    case EventKind::Recording: return QStringLiteral("Recording");
    case EventKind::Sensor: return QStringLiteral("Sensor");
    }
    return {};
}

QString eventItem(const EventRow &row, const StationSnapshot &snapshot) {
    const QString id = QString::number(row.id);
    QString picture, what, where, action;
    switch (row.kind) {
    case EventKind::System:
        what = htmlEscaped(row.text);
        if (row.grade > 0) where = QStringLiteral("Grade %1").arg(row.grade);  // grade 0 is the plain line
        break;
    case EventKind::Sensor:
        what = htmlEscaped(row.text) + (row.remark.isEmpty() ? QString() : QStringLiteral(" &mdash; ") + htmlEscaped(row.remark));
        where = QStringLiteral("Sensor %1").arg(htmlEscaped(row.source));
        break;
    case EventKind::Still:
    case EventKind::Recording:
        what = htmlEscaped(QFileInfo(row.file).fileName());
        where = htmlEscaped(eventCameraName(row, snapshot));
        // A gone file shows "deleted" and gets neither a picture nor a link.
        if (row.gone) action = QStringLiteral("<span class=\"gone\">deleted</span>");
        else if (row.kind == EventKind::Still)
            picture = QStringLiteral("<img class=\"thumb\" src=\"/thumb/%1.jpg\" alt=\"Still\" width=\"160\" height=\"120\" loading=\"lazy\">").arg(id);
        else action = QStringLiteral("<a class=\"play\" href=\"/play/%1\">Play</a>").arg(id);
        break;
    }
    // Only the first 19 characters of the stored time are shown, and the kind's API name doubles
    // as the item's CSS class.
    return QStringLiteral("<li class=\"event %1\">%2<div class=\"what\"><div class=\"meta\"><time>%3</time> "
                          "<span class=\"kind\">%4</span> <span class=\"where\">%5</span></div>"
                          "<div class=\"text\">%6</div>%7</div></li>")
        .arg(eventKindName(row.kind), picture, htmlEscaped(row.time.left(19)), kindLabel(row.kind), where, what, action);
}

QString eventsBody(const QUrlQuery &sent, const EventsRequest &request, const EventsPage *page, const QString &problem,
                   const StationSnapshot &snapshot) {
    QString body = QStringLiteral("<link rel=\"stylesheet\" href=\"/static/events.css\"><h1>Events</h1>") +
                   filterForm(sent, request.filter, snapshot) + noticeBox(problem, false);
    // With no page, as for a bad query, the body holds only the form and the notice.
    if (!page) return body;
    QString items;
    for (const EventRow &row : page->rows) items += eventItem(row, snapshot);
    // An empty page says "No older events." when paging with "after", otherwise "No events
    // match.".
    if (items.isEmpty())
        items = QStringLiteral("<li class=\"none\">%1</li>")
                    .arg(request.after ? QStringLiteral("No older events.") : QStringLiteral("No events match."));
    body += QStringLiteral("<ol class=\"events\">%1</ol><nav class=\"pager\">").arg(items);
    // "Newest" appears only on a page reached through "after"; "Older" appears only when the read
    // found a next page.
    if (request.after) body += QStringLiteral("<a href=\"%1\">Newest</a>").arg(pageLink(sent, {}));
    if (page->next) body += QStringLiteral("<a href=\"%1\" rel=\"next\">Older</a>").arg(pageLink(sent, eventCursorKey(*page->next)));
    return body + QStringLiteral("</nav>");
}

// The query as the browser sent it with a form's '+' read as a space, as the request is parsed.
QUrlQuery sentQuery(const WebRequest &request) {
    // The fully encoded form keeps an encoded plus as %2B, so only literal '+' signs become
    // spaces: "text=a+b%2Bc" reads as "a b+c".
    QString text = request.query.query(QUrl::FullyEncoded);
    text.replace(u'+', u' ');
    return QUrlQuery(text);
}

}  // namespace

void addEventsPages(WebRoutes &routes, WebContext &context) {
    routes.get(QStringLiteral("/events"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        QString problem;
        const QUrlQuery sent = sentQuery(request);
        const std::optional<EventsRequest> asked = parseEventsRequest(request.query, &problem);
        if (!asked) {
            // A bad query still gets the form, with the default filter but the sent date text, and
            // the problem shown in the notice.
            reply->html(framedPage(request, QStringLiteral("Events"),
                                   eventsBody(sent, EventsRequest{}, nullptr, problem, *context.snapshot.current())),
                        400);
            return;
        }
        // Request, sent query, parsed request and reply are copied into the callback, but context
        // is captured by reference, so it must outlive every pending read.
        readOnPool(context, *asked, [&context, request, sent, asked = *asked, reply](const EventsPage &page) {
            reply->html(framedPage(request, QStringLiteral("Events"),
                                   eventsBody(sent, asked, &page, page.error, *context.snapshot.current())),
                        page.error.isEmpty() ? 200 : 503);
        });
    });
    routes.get(QStringLiteral("/api/events"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        QString problem;
        const std::optional<EventsRequest> asked = parseEventsRequest(request.query, &problem);
        if (!asked) {
            reply->error(400, problem, true);
            return;
        }
        readOnPool(context, *asked, [&context, reply](const EventsPage &page) {
            if (!page.error.isEmpty()) reply->error(503, QStringLiteral("the event log cannot be read: ") + page.error, true);
            else reply->json(QJsonDocument(eventsPageJson(page, *context.snapshot.current())));
        });
    });
    // One thumbnail answerer is shared by every /thumb request; the route's lambda holds it for as
    // long as the route exists.
    auto thumbnails = std::make_shared<EventThumbnails>(context);
    routes.get(QStringLiteral("/thumb/([0-9]{1,18})\\.jpg"), WebRole::Viewer,
               [thumbnails](const WebRequest &request, const WebReplyPtr &reply) {
                   // At most 18 digits always fit in a qint64, so toLongLong cannot overflow here.
                   thumbnails->answer(request.captures.value(0).toLongLong(), reply);
               });
}

}  // namespace vc
