// /status: what a visitor checks first on a box they cannot see: each camera's state, the
// disks and their free space, the last errors the station logged, and its version. Read
// from the published snapshot; nothing here asks the main thread.
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include "web/server_page.h"
#include "web/server_pages.h"

namespace vc {
namespace {

// The two answers carry the classes "on" and "off" so the stylesheet can tell them apart; the
// markup is fixed text, so it needs no escaping.
QString yesNo(bool on) {
    return on ? QStringLiteral("<span class=\"on\">yes</span>") : QStringLiteral("<span class=\"off\">no</span>");
}

// A size of -1, the snapshot's default for a disk not yet measured, shows as "?". The C locale
// keeps the digits the same whatever the machine's language settings are.
QString megabytes(qint64 mb) {
    return mb < 0 ? QStringLiteral("?") : QLocale::c().toString(mb) + QStringLiteral(" MB");
}

// Only configured slots get a row. Every text that comes from the station (camera names, mount
// points, error lines, log folder, version) is HTML-escaped before it goes into the page.
QString statusBody(const StationSnapshot &s) {
    QString cameras;
    for (const CameraSnapshot &c : s.cameras) {
        if (!c.configured) continue;
        cameras += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                       .arg(QString::number(c.number), htmlEscaped(c.name), yesNo(c.signal), yesNo(c.armed),
                            yesNo(c.recording));
    }
    // A station with no configured slot would otherwise show an empty table body.
    if (cameras.isEmpty()) cameras = QStringLiteral("<tr><td colspan=\"5\">No camera is set up.</td></tr>");
    QString volumes;
    for (const VolumeSnapshot &v : s.volumes)
        volumes += QStringLiteral("<tr><td>%1%2</td><td>%3</td><td>%4</td></tr>")
                       .arg(htmlEscaped(v.mountPoint), v.logVolume ? QStringLiteral(" (log)") : QString(),
                            megabytes(v.freeMb), megabytes(v.totalMb));
    // An empty volume list is shown as still being measured rather than as a station with no
    // disks.
    if (volumes.isEmpty()) volumes = QStringLiteral("<tr><td colspan=\"3\">Measuring&hellip;</td></tr>");
    QString errors;
    // The errors keep the snapshot's order, newest first.
    for (const QString &e : s.lastErrors) errors += QStringLiteral("<li>%1</li>").arg(htmlEscaped(e));
    if (errors.isEmpty()) errors = QStringLiteral("<li>None since the station started.</li>");
    return QStringLiteral("<h1>Status</h1>"
                          "<p>System armed: %1. Log folder: <code>%2</code>.</p>"
                          "<h2>Cameras</h2><div class=\"scroll\"><table id=\"cameras\"><thead><tr><th>#</th><th>Camera</th>"
                          "<th>Signal</th><th>Armed</th><th>Recording</th></tr></thead><tbody>%3</tbody></table></div>"
                          "<h2>Storage</h2><div class=\"scroll\"><table id=\"volumes\"><thead><tr><th>Volume</th>"
                          "<th>Free</th><th>Size</th></tr></thead><tbody>%4</tbody></table></div>"
                          "<h2>Last errors</h2><ul id=\"errors\" class=\"log\">%5</ul>"
                          "<p class=\"version\">Vigilcore %6</p>")
        .arg(yesNo(s.systemArmed), htmlEscaped(s.logFolder), cameras, volumes, errors, htmlEscaped(s.version));
}

// Unlike the HTML page, the JSON lists every slot, configured or not, and carries the motion flag.
// Unmeasured sizes go out as -1, and strings are left unescaped because JSON encoding quotes them.
QJsonObject statusJson(const StationSnapshot &s) {
    QJsonArray cameras;
    for (const CameraSnapshot &c : s.cameras)
        cameras.append(QJsonObject{{QStringLiteral("number"), c.number},
                                   {QStringLiteral("name"), c.name},
                                   {QStringLiteral("configured"), c.configured},
                                   {QStringLiteral("signal"), c.signal},
                                   {QStringLiteral("armed"), c.armed},
                                   {QStringLiteral("recording"), c.recording},
                                   {QStringLiteral("motion"), c.motion}});
    QJsonArray volumes;
    for (const VolumeSnapshot &v : s.volumes)
        volumes.append(QJsonObject{{QStringLiteral("mountPoint"), v.mountPoint},
                                   {QStringLiteral("freeMb"), v.freeMb},
                                   {QStringLiteral("totalMb"), v.totalMb},
                                   {QStringLiteral("log"), v.logVolume}});
    return QJsonObject{{QStringLiteral("version"), s.version},
                       {QStringLiteral("systemArmed"), s.systemArmed},
                       {QStringLiteral("cameras"), cameras},
                       {QStringLiteral("volumes"), volumes},
                       {QStringLiteral("lastErrors"), QJsonArray::fromStringList(s.lastErrors)}};
}

}  // namespace

// Both routes need only the viewer role. Each request calls `current()` once, so one answer is
// built from a single unchanging copy. `current()` returns an empty snapshot instead of null, so
// dereferencing it before the first publish still works.
void addStatusPage(WebRoutes &routes, WebContext &context) {
    routes.get(QStringLiteral("/status"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        reply->html(framedPage(request, QStringLiteral("Status"), statusBody(*context.snapshot.current())));
    });
    routes.get(QStringLiteral("/api/status"), WebRole::Viewer, [&context](const WebRequest &, const WebReplyPtr &reply) {
        reply->json(QJsonDocument(statusJson(*context.snapshot.current())));
    });
}

}  // namespace vc
