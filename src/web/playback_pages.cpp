// Recordings in the browser: a page with a <video> and a seek field, the recording as
// fragmented MP4 from any time, and the file as recorded. A file is found only by its row in
// the Camera table and only inside the log folder (media_files); the row is looked up on
// the pool, the MP4 made on the playback pool, and both reach the client from the web thread
// no faster than it reads (MediaPump).
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include "core/log_grades.h"
#include "eventlog/event_log.h"
#include "platform/pool_job.h"
#include "web/media_files.h"
#include "web/media_pages.h"
#include "web/events_files.h"
#include "web/media_pump.h"
#include "web/playback_stream.h"
#include "web/server_station.h"
#include "web/server_page.h"

namespace vc {
namespace {

// Looks up the request's row on the pool, then runs `found(file)` on the web thread, or
// answers the client itself when there is no file it may have.
void withMediaFile(WebContext &context, const WebRequest &request, const WebReplyPtr &reply,
                   std::function<void(const MediaFile &)> found) {
    bool number = false;
    const qint64 row = request.captures.value(0).toLongLong(&number);
    // Every folder the station records into (the present log folder and each volume's),
    // so a recording kept on another volume plays too.
    const QStringList logFolders = stationLogFolders(*context.snapshot.current(), context.folders);
    if (!number) return reply->error(404, QStringLiteral("No such recording."), false);
    const QString database = context.folders.database();
    const MainThreadCalls calls = context.calls;
    EventLog *log = &context.station.log;
    runOnPool([database, row, logFolders, calls, log, reply, found = std::move(found)] {
        MediaFile file = findMediaFile(database, row, logFolders);
        if (file.outcome == MediaFile::Outcome::Outside) {
            // Someone pointed a row outside the log folder: worth the owner's attention.
            const QString line = QStringLiteral("web console: refused ") + file.error;
            calls.post([log, line] { log->logLine(line, grade::Warning); });
        }
        calls.onWebThread([reply, found, file] {
            if (!file.found()) return reply->error(file.httpStatus(), QStringLiteral("No such recording."), false);
            found(file);
        });
    });
}

QByteArray contentTypeOf(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("avi")) return "video/x-msvideo";
    if (suffix == QLatin1String("mp4")) return "video/mp4";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
    return "application/octet-stream";
}

// A file name safe inside a quoted header value.
QByteArray downloadName(const QString &path) {
    QByteArray name = QFileInfo(path).fileName().toUtf8();
    for (char &c : name)
        if (c == '"' || c == '\\' || uchar(c) < 0x20 || uchar(c) >= 0x7f) c = '_';
    return name;
}

QString playPage(const WebRequest &request, qint64 row, const MediaFile &file, double t) {
    const QString name = htmlEscaped(QFileInfo(file.path).fileName());
    const QString original = QStringLiteral("/media/%1/original").arg(row);
    if (file.type == QLatin1String("P"))
        return QStringLiteral("<h1>%1</h1><p><img class=\"still\" src=\"%2\" alt=\"%1\"></p><p><a href=\"%2\">Download</a></p>")
            .arg(name, original);
    return QStringLiteral("<h1>%1</h1>"
                          "<video id=\"player\" class=\"player\" controls autoplay muted playsinline "
                          "src=\"/media/%2.mp4?t=%3\" data-row=\"%2\"></video>"
                          "<form method=\"get\" action=\"/play/%2\" class=\"inline seek\" id=\"seek\">"
                          "<label>Start at second <input type=\"number\" name=\"t\" min=\"0\" step=\"1\" value=\"%3\"></label>"
                          "<button type=\"submit\">Go</button></form>"
                          "<p class=\"hint\">Plays from the key frame at or before that second.</p>"
                          "<p><a href=\"%4\">Download the original file</a></p>")
        .arg(name, QString::number(row), QString::number(t), original);
}

}  // namespace

void addPlaybackPages(WebRoutes &routes, WebContext &context) {
    routes.get(QStringLiteral("/play/(\\d{1,18})"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const double t = std::max(0.0, request.query.queryItemValue(QStringLiteral("t")).toDouble());
        const qint64 row = request.captures.value(0).toLongLong();
        withMediaFile(context, request, reply, [request, reply, row, t](const MediaFile &file) {
            reply->html(framedPage(request, QStringLiteral("Recording"), playPage(request, row, file, t),
                                   {QStringLiteral("play.js")}));
        });
    });

    routes.get(QStringLiteral("/media/(\\d{1,18})\\.mp4"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        bool number = true;
        const QString given = request.query.queryItemValue(QStringLiteral("t"));
        const double t = given.isEmpty() ? 0.0 : given.toDouble(&number);
        if (!number || t < 0 || !std::isfinite(t)) return reply->error(400, QStringLiteral("t must be seconds from the start."), false);
        withMediaFile(context, request, reply, [reply, t](const MediaFile &file) {
            if (PlaybackStream::openCount() >= kMaxPlaybacks)
                return reply->error(503, QStringLiteral("Too many recordings are playing; try again soon."), false);
            // Answered once the pipeline has opened the file: a recording it cannot play
            // gets an error instead of an empty video.
            // A child of the connection until the stream takes it: a client gone first takes it along.
            auto *playback = new PlaybackStream(file.path, t, reply->socket());
            auto first = std::make_shared<QMetaObject::Connection>();
            *first = QObject::connect(playback, &QIODevice::readyRead, playback, [playback, reply, first] {
                QObject::disconnect(*first);
                if (playback->failed()) {
                    reply->error(415, QStringLiteral("This recording cannot be played: ") + playback->errorString(), false);
                    playback->deleteLater();
                    return;
                }
                reply->addHeader("X-Playback-Start", QByteArray::number(playback->startSeconds(), 'f', 3));
                QTcpSocket *socket = reply->socket();
                WebStream *stream = reply->stream("video/mp4");
                if (!stream || !socket) {
                    playback->deleteLater();
                    return;
                }
                playback->setParent(nullptr);
                new MediaPump(std::unique_ptr<QIODevice>(playback), stream, socket);
            });
        });
    });

    routes.get(QStringLiteral("/media/(\\d{1,18})/original"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        withMediaFile(context, request, reply, [reply](const MediaFile &file) {
            auto source = std::make_unique<QFile>(file.path);
            if (!source->open(QIODevice::ReadOnly)) return reply->error(404, QStringLiteral("No such recording."), false);
            reply->addHeader("Content-Disposition", "attachment; filename=\"" + downloadName(file.path) + '"');
            reply->addHeader("Content-Length", QByteArray::number(source->size()));
            QTcpSocket *socket = reply->socket();
            WebStream *stream = reply->stream(contentTypeOf(file.path));
            if (!stream || !socket) return;
            new MediaPump(std::move(source), stream, socket);
        });
    });
}

}  // namespace vc
