/*
 * Turns the query of /events and /api/events into an EventsRequest, or refuses it at the first
 * field that does not fit, with a message that names the field and the text sent.
 * parseEventsRequest first turns each '+' into a space, then reads the fields one by one:
 * parseMoment for from and to, parseNumber for the ranged numbers, eventKindName to match kinds,
 * and eventCursorFromKey for the paging key. eventCursorKey writes the key text that a page links
 * to, and eventCursorFromKey reads back only keys of the form it checks.
 */
#include "web/events_request.h"

#include <QRegularExpression>
#include <QStringList>

namespace vc {
namespace {

// Cameras are numbered from 0, so the camera field accepts 0 to kCameras - 1, which is 0 to 15.
constexpr int kCameras = 16;
constexpr int kHighestGrade = 5;

// A day or a moment of local time; `endOfDay` makes a bare day mean the start of the next.
std::optional<QDateTime> parseMoment(const QString &text, bool endOfDay) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // Only text of exactly ten characters counts as a bare day, so a moment such as
    // YYYY-MM-DDTHH:MM falls through to the formats below. As `to`, a bare day becomes midnight at
    // the start of the following day, which takes in the whole day.
    if (text.size() == 10 && day.isValid()) return (endOfDay ? day.addDays(1) : day).startOfDay();
    // The minute form is tried before the seconds form, and the first valid one wins. With no time
    // spec given, the moment is read as local time.
    for (const char *format : {"yyyy-MM-ddTHH:mm", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime moment = QDateTime::fromString(text, QLatin1String(format));
        if (moment.isValid()) return moment;
    }
    return std::nullopt;
}

// `out` is written only on success, so a refused or absent value leaves the field at its default.
// toInt fails on any text that is not a whole number.
bool parseNumber(const QString &text, int lowest, int highest, int *out) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < lowest || n > highest) return false;
    *out = n;
    return true;
}

}  // namespace

QString eventKindName(EventKind kind) {
    switch (kind) {
    case EventKind::System: return QStringLiteral("system");
    case EventKind::Still: return QStringLiteral("still");
    case EventKind::Recording: return QStringLiteral("recording");
    case EventKind::Sensor: return QStringLiteral("sensor");
    }
    return {};
}

QString eventCursorKey(const EventCursor &cursor) {
    // The key is the table as a number, the row id and the time, joined by commas.
    // eventCursorFromKey takes it back only when the time has the form its pattern checks.
    return QStringLiteral("%1,%2,%3").arg(int(cursor.table)).arg(cursor.id).arg(cursor.time);
}

std::optional<EventCursor> eventCursorFromKey(const QString &key) {
    // Built once and anchored at both ends, so the whole key must match. At most 18 digits keeps
    // the id within qint64.
    static const QRegularExpression form(
        QStringLiteral("^([012]),([0-9]{1,18}),([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3})$"));
    const QRegularExpressionMatch m = form.match(key);
    if (!m.hasMatch()) return std::nullopt;
    return EventCursor{m.captured(3), EventTable(m.captured(1).toInt()), m.captured(2).toLongLong()};
}

std::optional<EventsRequest> parseEventsRequest(const QUrlQuery &asSent, QString *error) {
    // The filter form is sent by GET: a '+' in its query is a space, which QUrlQuery leaves alone.
    QString sent = asSent.query(QUrl::FullyEncoded);
    sent.replace(u'+', u' ');
    const QUrlQuery query(sent);
    EventsRequest request;
    EventFilter &f = request.filter;
    // Returning its nullopt ends parsing at once, so only the first bad field is reported. `error`
    // may be null.
    auto refuse = [error](const QString &why) {
        if (error) *error = why;
        return std::nullopt;
    };
    // Values are trimmed, so a field holding only spaces counts as absent.
    auto value = [&query](const char *name) {
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded).trimmed();
    };
    if (const QString from = value("from"); !from.isEmpty()) {
        const auto moment = parseMoment(from, false);
        if (!moment) return refuse(QStringLiteral("from: \"%1\" is no date (YYYY-MM-DD) or time (YYYY-MM-DDTHH:MM)").arg(from));
        f.from = *moment;
    }
    if (const QString to = value("to"); !to.isEmpty()) {
        const auto moment = parseMoment(to, true);
        if (!moment) return refuse(QStringLiteral("to: \"%1\" is no date (YYYY-MM-DD) or time (YYYY-MM-DDTHH:MM)").arg(to));
        f.to = *moment;
    }
    if (const QString camera = value("camera"); !camera.isEmpty() && !parseNumber(camera, 0, kCameras - 1, &f.camera))
        return refuse(QStringLiteral("camera: \"%1\" is no camera number (0 to %2)").arg(camera).arg(kCameras - 1));
    QStringList kinds;
    // Repeated and comma-separated kinds add up, and empty pieces are skipped. For example,
    // kind=still,recording&kind=sensor gives three kinds.
    for (const QString &item : query.allQueryItemValues(QStringLiteral("kind"), QUrl::FullyDecoded))
        for (const QString &kind : item.split(u',', Qt::SkipEmptyParts)) kinds << kind.trimmed();
    if (!kinds.isEmpty()) {
        // Once any kind is named, only the named kinds stay on. Naming the same kind twice does no
        // harm.
        f.system = f.stills = f.recordings = f.sensors = false;
        for (const QString &kind : kinds) {
            if (kind == eventKindName(EventKind::System)) f.system = true;
            else if (kind == eventKindName(EventKind::Still)) f.stills = true;
            else if (kind == eventKindName(EventKind::Recording)) f.recordings = true;
            else if (kind == eventKindName(EventKind::Sensor)) f.sensors = true;
            else return refuse(QStringLiteral("kind: \"%1\" is none of system, still, recording, sensor").arg(kind));
        }
    }
    if (const QString grade = value("grade"); !grade.isEmpty() && !parseNumber(grade, 0, kHighestGrade, &f.minGrade))
        return refuse(QStringLiteral("grade: \"%1\" is no grade (0 to %2)").arg(grade).arg(kHighestGrade));
    f.text = value("text");
    // The length is checked after trimming.
    if (f.text.size() > EventsRequest::kMaxText)
        return refuse(QStringLiteral("text: longer than %1 characters").arg(EventsRequest::kMaxText));
    if (const QString after = value("after"); !after.isEmpty()) {
        request.after = eventCursorFromKey(after);
        // A key that does not match is refused rather than read as the first page.
        if (!request.after) return refuse(QStringLiteral("after: \"%1\" is no key of a listed event").arg(after));
    }
    // When no limit is sent, request.limit keeps kDefaultLimit, which is 50.
    if (const QString limit = value("limit");
        !limit.isEmpty() && !parseNumber(limit, 1, EventsRequest::kMaxLimit, &request.limit))
        return refuse(QStringLiteral("limit: \"%1\" is no number from 1 to %2").arg(limit).arg(EventsRequest::kMaxLimit));
    return request;
}

}  // namespace vc
