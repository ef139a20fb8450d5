// /settings/cameras (admins): each camera's title, switches and motion sensitivity, stored and
// applied as the camera page does; and a network camera tried ("Test") and added into a slot
// through the same core step as the window's add-camera dialog.
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <memory>

#include "camera/camera_slots.h"
#include "camera/capture/url_kinds.h"
#include "camera/network_camera_add.h"
#include "camera/source_messages.h"
#include "camera/source_probe.h"
#include "camera/sources_file.h"
#include "core/log_grades.h"
#include "eventlog/event_log.h"
#include "web/server_forms.h"
#include "web/server_page.h"
#include "web/server_pages.h"

namespace vc {
namespace {

// What the cameras page shows of a camera's profile.
struct CameraPageRow {
    // Slot index, 0 to kCount-1; exists is set only when readProfile succeeded, otherwise the
    // other fields keep these defaults (no title, all switches off, sensitivity 12).
    int number = 0;
    bool exists = false;
    QString title;
    bool active = false, armed = false, record = false;
    int sensitivity = 12;
};

// One row per slot in slot order, so a row's place in the list equals its number. A slot whose
// profile cannot be read still gets a row with exists false, and the add form lists it without
// "(in use".
QList<CameraPageRow> readCameraRows(CameraSlots &cameras) {
    QList<CameraPageRow> rows;
    for (int n = 0; n < CameraSlots::kCount; ++n) {
        CameraPageRow row;
        row.number = n;
        CameraProfile p;
        if (cameras.readProfile(cameras.profilePath(n), p)) {
            namespace k = profileKeys;
            row.exists = true;
            row.title = p.get(k::Title);
            row.active = p.get(k::Active);
            row.armed = p.get(k::Armed);
            row.record = p.get(k::Record);
            // A profile with no stored sensitivity shows 12, the same default as the field.
            row.sensitivity = p.get(k::MotionSensitivity, 12);
        }
        rows.append(row);
    }
    return rows;
}

// The form that adds a network camera: "Test" tries the address (camera_add.js asks
// /settings/cameras/test and shows the answer), "Add camera" lists it and places it in the
// slot chosen, the first free one offered.
QString addCameraForm(const WebRequest &request, const QList<CameraPageRow> &rows, int firstFree) {
    QString options;
    // Every slot is offered, used ones too. Slot 3 in use titled Gate gives "Camera 3 (in use:
    // Gate)", a free slot 4 gives "Camera 4". Only the option equal to firstFree is selected; if
    // firstFree matches no row's number, none is.
    for (const CameraPageRow &r : rows)
        options += QStringLiteral("<option value=\"%1\"%2>Camera %1%3</option>")
                       .arg(QString::number(r.number), r.number == firstFree ? QStringLiteral(" selected") : QString(),
                            r.exists ? QStringLiteral(" (in use") + (r.title.isEmpty() ? QString() : QStringLiteral(": ") + htmlEscaped(r.title)) + u')'
                                     : QString());
    // Test and Add share one form: the Test button's formaction sends the same fields to
    // /settings/cameras/test, and probe-result is the hidden paragraph kept for that answer.
    return QStringLiteral("<h2>Add a network camera</h2><form class=\"stacked\" id=\"add-camera\" method=\"post\" "
                          "action=\"/settings/cameras/add\">%1"
                          "<label>Name <input name=\"name\" maxlength=\"64\" required></label>"
                          "<label>Address (rtsp://, http://) <input name=\"url\" required></label>"
                          "<label>User <input name=\"user\" autocomplete=\"off\"></label>"
                          "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"new-password\"></label>"
                          "<label>Sub-stream address (optional) <input name=\"sub\"></label>"
                          "<label>Show in <select name=\"slot\">%2</select></label>"
                          "<p id=\"probe-result\" class=\"notice\" hidden></p>"
                          "<button type=\"submit\" id=\"test-camera\" formaction=\"/settings/cameras/test\">Test</button> "
                          "<button type=\"submit\">Add camera</button></form>")
        .arg(csrfField(request), options);
}

QString camerasBody(const WebRequest &request, const QList<CameraPageRow> &rows, int firstFree) {
    QString out = QStringLiteral("<h1>Cameras</h1>%1<p>Recording on motion, for every armed camera: "
                                 "<a href=\"/settings/motion\">Motion alarms</a>.</p>")
                      .arg(messages(request));
    for (const CameraPageRow &r : rows) {
        // Only slots with a readable profile get a form of their own; each posts to
        // /settings/cameras/N, whose handler checks N against kCount.
        if (!r.exists) continue;
        out += QStringLiteral("<h2>Camera %1</h2><form class=\"stacked\" method=\"post\" action=\"/settings/cameras/%1\">%2"
                              "<label>Title <input name=\"title\" maxlength=\"64\" value=\"%3\"></label>%4%5%6"
                              "<label>Motion sensitivity (1 to 50) <input name=\"sensitivity\" inputmode=\"numeric\" "
                              "value=\"%7\"></label><button type=\"submit\">Save camera %1</button></form>")
                   .arg(QString::number(r.number), csrfField(request), htmlEscaped(r.title),
                        checkBox("active", "On", r.active), checkBox("armed", "Armed", r.armed),
                        checkBox("record", "Record from the start", r.record), QString::number(r.sensitivity));
    }
    // The notice appears only when no slot has a readable profile; the add form follows in every
    // case.
    if (!std::any_of(rows.begin(), rows.end(), [](const CameraPageRow &r) { return r.exists; }))
        out += QStringLiteral("<p>No camera is set up yet.</p>");
    return out + addCameraForm(request, rows, firstFree);
}

// What the console accepts as a camera's address: network streams and the station's own
// synthetic pictures, never a file or a device of the box (the window may add those).
bool networkAddress(const QString &url) {
    // Both the test and the add route use this check, the add route for a given sub-stream address
    // too; every kind not listed here falls to default and is refused.
    switch (urlKindOf(url)) {
    case UrlKind::Rtsp:
    case UrlKind::Http:
    case UrlKind::OtherStream:
    case UrlKind::Synthetic: return true;
    default: return false;
    }
}

}  // namespace

// Each handler checks its form where it is called, then hands the work on slots and profiles to
// context.calls, and answers from ask's second function or, for a test, through onWebThread. The
// handlers keep context by reference, so it must outlive every call they start.
void addCameraSettingsPages(WebRoutes &routes, WebContext &context) {
    routes.get(QStringLiteral("/settings/cameras"), WebRole::Admin, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        CameraSlots *cameras = &context.station.cameras;
        // Rows and the first free slot are read in one call, so the list and its selected slot
        // describe the same moment.
        context.calls.ask([cameras] { return std::make_pair(readCameraRows(*cameras), cameras->firstFreeSlot()); },
                          [request, reply](const std::pair<QList<CameraPageRow>, int> &page) {
                              reply->html(framedPage(request, QStringLiteral("Cameras"),
                                                     camerasBody(request, page.first, page.second),
                                                     {QStringLiteral("camera_add.js")}));
                          });
    });

    // \d{1,2} admits 0 to 99; the kCount check below answers 404 for numbers past the last slot.
    routes.post(QStringLiteral("/settings/cameras/(\\d{1,2})"), WebRole::Admin,
                [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const int n = request.captureNumber(0);
        const QString back = QStringLiteral("/settings/cameras");
        if (n < 0 || n >= CameraSlots::kCount) return reply->error(404, QStringLiteral("no such camera"), false);
        const QUrlQuery form = request.form();
        const QString title = formValue(form, QStringLiteral("title")).trimmed();
        bool ok = false;
        // toInt with ok fails on empty or non-numeric text, so a blank field is refused like
        // "abc"; " 7 " passes after trim, while 0 and 51 fail the range.
        const int sensitivity = formValue(form, QStringLiteral("sensitivity")).trimmed().toInt(&ok);
        if (!ok || sensitivity < 1 || sensitivity > 50)
            return backTo(reply, back, QStringLiteral("the motion sensitivity is a whole number from 1 to 50"), false);
        // Characters below U+0020, tab and newline among them, are refused so the title stays one
        // line; size counts UTF-16 units, not characters.
        if (title.size() > 64 || std::any_of(title.begin(), title.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return backTo(reply, back, QStringLiteral("a title is one line of at most 64 characters"), false);
        // Only the exact value True counts: a missing field or any other text is off.
        const bool record = formValue(form, QStringLiteral("record")) == QLatin1String("True");
        // The camera page's boxes: recording or arming switches the camera on; a camera
        // switched off is not armed.
        bool armed = formValue(form, QStringLiteral("armed")) == QLatin1String("True");
        // For example, record on with active and armed off gives active true and armed false, and
        // armed alone gives both true; armed therefore always implies active here.
        const bool active = formValue(form, QStringLiteral("active")) == QLatin1String("True") || record || armed;
        armed = armed && active;
        WebStation *station = &context.station;
        const WebContext *ctx = &context;
        context.calls.ask(
            [station, ctx, n, title, active, armed, record, sensitivity]() -> QString {
                // The camera page's save: the profile stored whole, then applied and prepared.
                CameraSlots &cameras = station->cameras;
                const QString path = cameras.profilePath(n);
                CameraProfile p;
                if (!cameras.readProfile(path, p))
                    return QStringLiteral("camera %1 is not set up; cameras are added in the station's window").arg(n);
                namespace k = profileKeys;
                // An empty title leaves the stored one unchanged, so this form cannot clear a
                // title.
                if (!title.isEmpty()) p.set(k::Title, title);
                p.set(k::Active, active);
                p.set(k::Armed, armed);
                p.set(k::Record, record);
                p.set(k::MotionSensitivity, sensitivity);
                // The slot is released before its profile is stored, then applied again from path.
                // A store failure returns at once, with nothing applied and no publish.
                cameras.releaseForSetup(n);
                QString error;
                if (!cameras.storeProfile(n, p, &error)) return error;
                // A failed apply still leaves the profile stored. The camera is then not prepared,
                // and the slot's init error comes back as the error, so the change is not logged.
                if (cameras.applyProfile(n, path)) cameras.prepareCamera(n);
                else error = cameras.cameraInitError();
                // Runs after apply whether it worked or not, so the snapshot shows the outcome
                // without waiting for the publish timer.
                ctx->publishNow();
                return error;
            },
            [&context, reply, request, n, back](const QString &error) {
                // Only a save with an empty error is logged as a change made by request.user.
                if (error.isEmpty())
                    context.logChange(request, QStringLiteral("changed the settings of camera %1").arg(n));
                backTo(reply, back, error.isEmpty() ? QStringLiteral("camera %1 saved").arg(n) : error, error.isEmpty());
            });
    });

    // One try of an address at a time: each holds a thread for up to ten seconds.
    auto probing = std::make_shared<std::atomic<bool>>(false);
    routes.post(QStringLiteral("/settings/cameras/test"), WebRole::Admin,
                [&context, probing](const WebRequest &request, const WebReplyPtr &reply) {
        const QUrlQuery form = request.form();
        const QString address = formValue(form, QStringLiteral("url")).trimmed();
        // The test route answers with JSON of ok and text, not a redirect, since the form's script
        // reads it.
        const auto answer = [reply](bool ok, const QString &text) {
            reply->json(QJsonDocument(QJsonObject{{QStringLiteral("ok"), ok}, {QStringLiteral("text"), text}}));
        };
        if (!networkAddress(address))
            return answer(false, QStringLiteral("the address is a network camera's: rtsp://, http:// or https://"));
        // exchange sets the flag and returns its old value, so of two tests arriving together only
        // the first sees false; the flag is cleared only in the probe's finished handler.
        if (probing->exchange(true)) return answer(false, QStringLiteral("another test is under way; try again in a moment"));
        // The probe opens the address with the user and password joined in; the plain address is
        // what networkAddress judged.
        const QString url =
            joinUrlCredentials(address, formValue(form, QStringLiteral("user")), formValue(form, QStringLiteral("password")));
        const WebContext *ctx = &context;
        context.calls.post([ctx, url, probing, answer] {
            // The probe is made inside the posted call. Its finished handler has probe as context,
            // frees it with deleteLater and clears the flag before building the answer.
            auto *probe = new SourceProbe;
            QObject::connect(probe, &SourceProbe::finished, probe,
                             [ctx, probe, probing, answer](const QImage &picture, SourceProblem problem, const QString &) {
                                 probe->deleteLater();
                                 probing->store(false);
                                 // The plain reason only: the source's own words may quote the address.
                                 const QString text = picture.isNull()
                                                          ? ctx->msg(SourceMessages::problemKey(problem))
                                                          : ctx->msg(QStringLiteral("dlg_net_ok")) +
                                                                QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height());
                                 // The JSON answer goes out through calls.onWebThread rather than
                                 // from the thread the probe finished on.
                                 ctx->calls.onWebThread([answer, ok = !picture.isNull(), text] { answer(ok, text); });
                             });
            // 10000 ms is the ten seconds named above: the longest one try may hold a thread.
            probe->start(url, 10000);
        });
    });

    routes.post(QStringLiteral("/settings/cameras/add"), WebRole::Admin,
                [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const QUrlQuery form = request.form();
        const QString back = QStringLiteral("/settings/cameras");
        const QString name = formValue(form, QStringLiteral("name")).trimmed();
        const QString address = formValue(form, QStringLiteral("url")).trimmed();
        const QString subAddress = formValue(form, QStringLiteral("sub")).trimmed();
        const QString user = formValue(form, QStringLiteral("user"));
        const QString password = formValue(form, QStringLiteral("password"));
        bool slotGiven = false;
        // slotGiven is false for a missing or non-numeric slot; that and an out-of-range number
        // both answer "no such slot".
        const int n = formValue(form, QStringLiteral("slot")).toInt(&slotGiven);
        // Same rules as a camera title, except that an empty name is refused too.
        if (name.isEmpty() || name.size() > 64 || std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return backTo(reply, back, QStringLiteral("a camera's name is one line of 1 to 64 characters"), false);
        if (!networkAddress(address) || (!subAddress.isEmpty() && !networkAddress(subAddress)))
            return backTo(reply, back, QStringLiteral("the address is a network camera's: rtsp://, http:// or https://"), false);
        if (!slotGiven || n < 0 || n >= CameraSlots::kCount) return backTo(reply, back, QStringLiteral("no such slot"), false);
        const SourceEntry entry{name, joinUrlCredentials(address, user, password)};
        // The sub-stream gets the same user and password as the main address; an empty sub stays
        // empty rather than becoming a URL carrying only credentials.
        const QString sub = subAddress.isEmpty() ? QString() : joinUrlCredentials(subAddress, user, password);
        WebStation *station = &context.station;
        const WebContext *ctx = &context;
        context.calls.ask(
            [station, ctx, entry, sub, n]() -> QString {
                CameraSlots *cameras = &station->cameras;
                EventLog *log = &station->log;
                // The change is made to sources.lst in the profile folder, with the slots, log and
                // texts it needs.
                const SourcesChange change{*cameras, *log, station->texts, ctx->folders.profile() + QStringLiteral("sources.lst")};
                // Placed once the device list has read sources.lst again, as the window's dialog does.
                return addNetworkSource(change, entry, cameras, [cameras, log, ctx, entry, sub, n](int device) {
                    // A failed placement goes only to the event log: the reply is decided by
                    // addNetworkSource's return, not by this callback.
                    if (!cameras->placeSource(n, device, entry.name, sub)) log->logLine(cameras->cameraInitError(), grade::Error);
                    ctx->publishNow();
                });
            },
            [&context, reply, request, name, n, back](const QString &problem) {
                // A non-empty problem is shown on the page and nothing is logged; otherwise the
                // change is logged, and the message says the slot fills in a moment because
                // placement waits for the device list.
                if (!problem.isEmpty()) return backTo(reply, back, problem, false);
                context.logChange(request, QStringLiteral("added the network camera %1 in slot %2").arg(name).arg(n));
                backTo(reply, back, QStringLiteral("camera %1 added; it shows in slot %2 in a moment").arg(name).arg(n), true);
            });
    });
}

}  // namespace vc
