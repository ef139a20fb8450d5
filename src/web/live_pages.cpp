// Live pictures in the browser: the grid of cameras, one camera large, each picture an MJPEG
// stream in an <img>, the camera's state on its tile (kept current by live.js from
// /api/cameras) and, for admins, the arm and record switches the window has.
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <array>

#include "camera/camera_slot.h"
#include "camera/camera_slots.h"
#include "camera/capture/capture_control.h"
#include "alarm/arming_control.h"
#include "camera/stream/mjpeg_parts.h"
#include "recording/recording_control.h"
#include "web/server_station.h"
#include "web/live_mjpeg_writer.h"
#include "web/live_picture.h"
#include "web/live_still.h"
#include "web/media_pages.h"
#include "web/server_page.h"

namespace vc {
namespace {

// JPEG quality of pictures encoded for the web (a camera's own JPEGs go as they are).
constexpr int kWebJpegQuality = 80;

using LivePictures = std::array<std::shared_ptr<LivePicture>, CameraSlots::kCount>;

// The class carries on or off, and data-state names which state the badge shows.
QString badge(const char *state, bool on, const QString &label) {
    return QStringLiteral("<span class=\"badge %1\" data-state=\"%2\">%3</span>")
        .arg(on ? QStringLiteral("on") : QStringLiteral("off"), QLatin1String(state), label);
}

// The form posts the opposite of the current state, on=0 when on and on=1 when off, so one press
// flips it. The CSRF field travels with it.
QString switchForm(const WebRequest &request, int n, const char *what, bool on, const QString &label) {
    return QStringLiteral("<form method=\"post\" action=\"/api/cameras/%1/%2\" class=\"inline switch\">%3"
                          "<input type=\"hidden\" name=\"on\" value=\"%4\"><button type=\"submit\" data-switch=\"%2\">%5"
                          "</button></form>")
        .arg(QString::number(n), QLatin1String(what), csrfField(request), on ? QStringLiteral("0") : QStringLiteral("1"),
             label);
}

// A large tile shows the stream without a link, while a grid tile links to that camera's own page.
// The name is HTML-escaped, but the number needs no escaping.
QString tile(const WebRequest &request, const CameraSnapshot &c, bool large) {
    QString html = QStringLiteral("<figure class=\"tile%1\" data-camera=\"%2\">")
                       .arg(large ? QStringLiteral(" large") : QString(), QString::number(c.number));
    const QString img = QStringLiteral("<img src=\"/live/%1.mjpg\" alt=\"%2\">").arg(QString::number(c.number), htmlEscaped(c.name));
    html += large ? img : QStringLiteral("<a href=\"/live/%1\">%2</a>").arg(QString::number(c.number), img);
    html += QStringLiteral("<figcaption><span class=\"title\">%1 %2</span> %3 %4 %5")
                .arg(QString::number(c.number), htmlEscaped(c.name), badge("signal", c.signal, QStringLiteral("signal")),
                     badge("armed", c.armed, QStringLiteral("armed")),
                     badge("recording", c.recording, QStringLiteral("recording")));
    // The switches appear only for admins, and the POST route below also requires the Admin role.
    if (request.role == WebRole::Admin)
        html += QStringLiteral("<span class=\"switches\">%1%2</span>")
                    .arg(switchForm(request, c.number, "arm", c.armed, c.armed ? QStringLiteral("Disarm") : QStringLiteral("Arm")),
                         switchForm(request, c.number, "record", c.recording,
                                    c.recording ? QStringLiteral("Stop recording") : QStringLiteral("Record")));
    return html + QStringLiteral("</figcaption></figure>");
}

QJsonObject cameraJson(const CameraSnapshot &c) {
    return QJsonObject{{QStringLiteral("number"), c.number},       {QStringLiteral("title"), c.name},
                       {QStringLiteral("configured"), c.configured}, {QStringLiteral("on"), c.on},
                       {QStringLiteral("armed"), c.armed},         {QStringLiteral("recording"), c.recording},
                       {QStringLiteral("signal"), c.signal}};
}

// The camera number of a route's first capture, or -1 when there is no such camera.
int cameraOf(const WebRequest &request) {
    // The route patterns allow up to two digits, so numbers at or above CameraSlots::kCount become
    // -1 here.
    const int n = request.captureNumber(0);
    return n >= 0 && n < CameraSlots::kCount ? n : -1;
}

// ok stays false when the camera's capture is not connected. armed and recording hold the state
// read after switching.
struct SwitchResult {
    bool ok = false;
    bool armed = false, recording = false;
};

}  // namespace

void addLivePages(WebRoutes &routes, WebContext &context) {
    // One LivePicture per camera, made here on the main thread; the handlers and the
    // viewers' writers share them on the web thread.
    auto pictures = std::make_shared<LivePictures>();
    // The array is indexed by camera number, one picture per slot.
    for (int n = 0; n < CameraSlots::kCount; ++n)
        (*pictures)[n] = std::make_shared<LivePicture>(context.station.cameras.slot(n).capture().frames(), kWebJpegQuality);

    routes.get(QStringLiteral("/live"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        QString tiles;
        // Only configured cameras get a tile.
        for (const CameraSnapshot &c : context.snapshot.current()->cameras)
            if (c.configured) tiles += tile(request, c, false);
        if (tiles.isEmpty()) tiles = QStringLiteral("<p>No camera is set up.</p>");
        reply->html(framedPage(request, QStringLiteral("Live"),
                               QStringLiteral("<h1>Live</h1><div class=\"grid\" id=\"grid\">%1</div>").arg(tiles),
                               {QStringLiteral("live.js")}));
    });

    routes.get(QStringLiteral("/live/(\\d{1,2})"), WebRole::Viewer, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const int n = cameraOf(request);
        const auto snap = context.snapshot.current();
        // Also bounds n by the snapshot's camera list before indexing it.
        if (n < 0 || n >= snap->cameras.size()) return reply->error(404, QStringLiteral("No such camera."), false);
        const CameraSnapshot &c = snap->cameras[n];
        reply->html(framedPage(request, c.name,
                               QStringLiteral("<h1>%1</h1><div class=\"single\">%2</div><p><a href=\"/live\">All cameras</a></p>")
                                   .arg(htmlEscaped(c.name), tile(request, c, true)),
                               {QStringLiteral("live.js")}));
    });

    // The handler holds the shared array, which keeps the pictures alive as long as the route.
    routes.get(QStringLiteral("/live/(\\d{1,2})\\.mjpg"), WebRole::Viewer, [pictures](const WebRequest &request, const WebReplyPtr &reply) {
        const int n = cameraOf(request);
        if (n < 0) return reply->error(404, QStringLiteral("No such camera."), false);
        QTcpSocket *socket = reply->socket();
        WebStream *stream = reply->stream(mjpegContentType());
        if (!stream || !socket) return;
        // The writer is a child of the stream, so it is deleted with the stream, and its
        // destructor stops the watching.
        auto *writer = new LiveMjpegWriter((*pictures)[n], [stream](const QByteArray &b) { return stream->write(b); },
                                           [stream] { return stream->backlog(); }, stream);
        // Each write the socket completes calls drained, which lets a waiting picture go. The
        // connection ends when the writer is deleted.
        QObject::connect(socket, &QIODevice::bytesWritten, writer, &LiveMjpegWriter::drained);
    });

    routes.get(QStringLiteral("/live/(\\d{1,2})\\.jpg"), WebRole::Viewer, [pictures](const WebRequest &request, const WebReplyPtr &reply) {
        const int n = cameraOf(request);
        if (n < 0) return reply->error(404, QStringLiteral("No such camera."), false);
        if (!reply->socket()) return;
        new LiveStill((*pictures)[n], reply, reply->socket());
    });

    routes.get(QStringLiteral("/api/cameras"), WebRole::Viewer, [&context](const WebRequest &, const WebReplyPtr &reply) {
        QJsonArray cameras;
        for (const CameraSnapshot &c : context.snapshot.current()->cameras) cameras.append(cameraJson(c));
        reply->json(QJsonDocument(QJsonObject{{QStringLiteral("cameras"), cameras}}));
    });

    routes.post(QStringLiteral("/api/cameras/(\\d{1,2})/(arm|record)"), WebRole::Admin,
                [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const int n = cameraOf(request);
        if (n < 0) return reply->error(404, QStringLiteral("No such camera."), true);
        const QString on = request.form().queryItemValue(QStringLiteral("on"));
        // Only exactly "1" or "0" is accepted; anything else gets 400.
        if (on != QLatin1String("1") && on != QLatin1String("0"))
            return reply->error(400, QStringLiteral("on must be 1 or 0"), true);
        const bool want = on == QLatin1String("1");
        // The route pattern allows only arm or record as the second capture.
        const bool arm = request.captures.value(1) == QLatin1String("arm");
        WebStation *station = &context.station;
        // The window's own switches, on the main thread; the answer is the state after it.
        context.calls.ask(
            [station, n, arm, want] {
                SwitchResult r;
                CameraSlot &slot = station->cameras.slot(n);
                if (!slot.capture().isConnected()) return r;
                // A toggle runs only when the state differs from the one wanted, so a repeated
                // request changes nothing and still reports the state.
                if (arm && slot.armed() != want) station->arming.toggleArmed(n);
                if (!arm && slot.recording() != want) station->recording.toggleRecording(n);
                r.ok = true;
                r.armed = slot.armed();
                r.recording = slot.recording();
                return r;
            },
            [reply, n](SwitchResult r) {
                // An unconnected capture is answered with 409.
                if (!r.ok) return reply->error(409, QStringLiteral("Camera %1 is not set up.").arg(n), true);
                reply->json(QJsonDocument(QJsonObject{{QStringLiteral("number"), n},
                                                      {QStringLiteral("armed"), r.armed},
                                                      {QStringLiteral("recording"), r.recording}}));
            });
        // The change is logged from the request alone, whatever the answer turns out to be.
        context.logChange(request, QStringLiteral("camera %1 %2 %3").arg(n).arg(arm ? QStringLiteral("armed") : QStringLiteral("recording"),
                                                                            want ? QStringLiteral("on") : QStringLiteral("off")));
    });
}

}  // namespace vc
