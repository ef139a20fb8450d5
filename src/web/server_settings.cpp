// /settings (admins): the cameras, the weekly schedule, mail and integration, with the
// window's checks, put into effect through the same core calls the window's pages make.
// Every change is logged with the user's name (never a value: some are passwords).
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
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
#include "scheduler/scheduler.h"
#include "settings/settings_keys.h"
#include "settings/settings_table.h"
#include "settings/settings_value_check.h"
#include "settings/system_settings.h"
#include "web/server_page.h"
#include "web/server_pages.h"

namespace vc {
namespace {

// The system settings a page of the console edits, in the order of the window's page.
struct SettingsGroup {
    const char *path, *title;
    QStringList keys;
};

const QList<SettingsGroup> &settingsGroups() {
    static const QList<SettingsGroup> groups{
        {"mail", "Mail",
         {keys::SmtpServer.name(), keys::SmtpPort.name(), keys::SmtpLogin.name(), keys::SmtpUser.name(),
          keys::SmtpPassword.name(), keys::PopBeforeSmtp.name(), keys::SmtpSelfSigned.name(), keys::MailFrom.name(),
          keys::MailTo.name(), keys::MailMaxKilobytes.name(), keys::MailsPerMinute.name(), keys::MailLog.name(),
          keys::MotionMail.name()}},
        {"motion", "Motion alarms",
         {keys::MotionStill.name(), keys::MotionRecord.name(), keys::MotionRecordSeconds.name()}},
        {"integration", "Integration",
         {keys::MqttOn.name(), keys::MqttHost.name(), keys::MqttPort.name(), keys::MqttTls.name(), keys::MqttCaFile.name(),
          keys::MqttUser.name(), keys::MqttPassword.name(), keys::MqttClientId.name(), keys::MqttTopicPrefix.name(),
          keys::MqttKeepAliveSeconds.name(), keys::MqttDiscovery.name(), keys::MqttDiscoveryPrefix.name(),
          keys::WebhookUrls.name(), keys::WebhookSecret.name(), keys::WebhookTimeoutSeconds.name()}},
    };
    return groups;
}

QString formValue(const QUrlQuery &form, const QString &name) {
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// The window's caption of a key: a box's own text, a field's label "L_<key without prefix>".
QString captionOf(const WebContext &context, const QString &key) {
    const SettingEntry *entry = findSetting(key);
    QString caption = entry && entry->kind == SettingKind::Flag
                          ? context.msg(key)
                          : context.msg(QStringLiteral("L_") + key.mid(key.indexOf(u'_') + 1));
    return caption.isEmpty() ? key : caption;
}

QString settingField(const WebContext &context, const ValueList &values, const QString &key) {
    const SettingEntry *entry = findSetting(key);
    if (!entry) return {};
    const QString value = values.contains(key) ? values.value(key) : entry->initial;
    const QString caption = htmlEscaped(captionOf(context, key));
    const QString name = htmlEscaped(key);
    switch (entry->kind) {
    case SettingKind::Flag:
        return QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"%1\" value=\"True\"%2> %3</label>")
            .arg(name, value == QLatin1String("True") ? QStringLiteral(" checked") : QString(), caption);
    case SettingKind::Number:
    case SettingKind::Index:
        return QStringLiteral("<label>%1 <input name=\"%2\" inputmode=\"numeric\" value=\"%3\"></label>")
            .arg(caption, name, htmlEscaped(value));
    case SettingKind::Text:
        if (isSecretSetting(key))
            return QStringLiteral("<label>%1 <input type=\"password\" name=\"%2\" autocomplete=\"off\" "
                                  "placeholder=\"%3\"></label>")
                .arg(caption, name, value.isEmpty() ? QStringLiteral("(not set)") : QStringLiteral("(unchanged)"));
        return QStringLiteral("<label>%1 <input name=\"%2\" value=\"%3\"></label>").arg(caption, name, htmlEscaped(value));
    }
    return {};
}

QString messages(const WebRequest &request) {
    return noticeBox(request.query.queryItemValue(QStringLiteral("done"), QUrl::FullyDecoded), true) +
           noticeBox(request.query.queryItemValue(QStringLiteral("refused"), QUrl::FullyDecoded), false);
}

void backTo(const WebReplyPtr &reply, const QString &path, const QString &message, bool ok) {
    reply->redirect(path + (ok ? QStringLiteral("?done=") : QStringLiteral("?refused=")) +
                    QString::fromUtf8(QUrl::toPercentEncoding(message)));
}

// The settings of a group as posted: every key of the group checked; a password left empty
// stays as it is, a box not sent is off (as an unticked box is).
QString changesOf(const SettingsGroup &group, const QUrlQuery &form, const ValueList &current,
                  QList<std::pair<QString, QString>> &changes) {
    QStringList problems;
    for (const QString &key : group.keys) {
        const SettingEntry *entry = findSetting(key);
        QString given = entry->kind == SettingKind::Flag
                            ? (formValue(form, key) == QLatin1String("True") ? QStringLiteral("True") : QStringLiteral("False"))
                            : formValue(form, key);
        if (isSecretSetting(key) && given.isEmpty()) continue;
        QString stored;
        if (const QString problem = settingValueProblem(key, given, &stored); !problem.isEmpty()) {
            problems << problem;
            continue;
        }
        const QString before = current.contains(key) ? current.value(key) : entry->initial;
        if (stored != before) changes.append({key, stored});
    }
    return problems.join(QStringLiteral("; "));
}

// What the cameras page shows of a camera's profile.
struct CameraPageRow {
    int number = 0;
    bool exists = false;
    QString title;
    bool active = false, armed = false, record = false;
    int sensitivity = 12;
};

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
            row.sensitivity = p.get(k::MotionSensitivity, 12);
        }
        rows.append(row);
    }
    return rows;
}

QString checkBox(const char *name, const char *caption, bool on) {
    return QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"%1\" value=\"True\"%2> %3</label>")
        .arg(QLatin1String(name), on ? QStringLiteral(" checked") : QString(), QLatin1String(caption));
}

// The form that adds a network camera: "Test" tries the address (camera_add.js asks
// /settings/cameras/test and shows the answer), "Add camera" lists it and places it in the
// slot chosen, the first free one offered.
QString addCameraForm(const WebRequest &request, const QList<CameraPageRow> &rows, int firstFree) {
    QString options;
    for (const CameraPageRow &r : rows)
        options += QStringLiteral("<option value=\"%1\"%2>Camera %1%3</option>")
                       .arg(QString::number(r.number), r.number == firstFree ? QStringLiteral(" selected") : QString(),
                            r.exists ? QStringLiteral(" (in use") + (r.title.isEmpty() ? QString() : QStringLiteral(": ") + htmlEscaped(r.title)) + u')'
                                     : QString());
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
        if (!r.exists) continue;
        out += QStringLiteral("<h2>Camera %1</h2><form class=\"stacked\" method=\"post\" action=\"/settings/cameras/%1\">%2"
                              "<label>Title <input name=\"title\" maxlength=\"64\" value=\"%3\"></label>%4%5%6"
                              "<label>Motion sensitivity (1 to 50) <input name=\"sensitivity\" inputmode=\"numeric\" "
                              "value=\"%7\"></label><button type=\"submit\">Save camera %1</button></form>")
                   .arg(QString::number(r.number), csrfField(request), htmlEscaped(r.title),
                        checkBox("active", "On", r.active), checkBox("armed", "Armed", r.armed),
                        checkBox("record", "Record from the start", r.record), QString::number(r.sensitivity));
    }
    if (!std::any_of(rows.begin(), rows.end(), [](const CameraPageRow &r) { return r.exists; }))
        out += QStringLiteral("<p>No camera is set up yet.</p>");
    return out + addCameraForm(request, rows, firstFree);
}

QString scheduleBody(const WebRequest &request, const QList<ScheduleRow> &rows) {
    QString list;
    for (const ScheduleRow &r : rows)
        list += QStringLiteral("<tr><td>%1</td><td><form class=\"inline\" method=\"post\" action=\"/settings/schedule/remove\">"
                               "%2<input type=\"hidden\" name=\"code\" value=\"%3\"><button type=\"submit\" "
                               "class=\"danger\">Remove</button></form></td></tr>")
                    .arg(htmlEscaped(r.description), csrfField(request), htmlEscaped(r.code));
    if (list.isEmpty()) list = QStringLiteral("<tr><td colspan=\"2\">No entries.</td></tr>");
    QString cameras, days;
    for (int n = 0; n < kScheduleSlots; ++n)
        cameras += QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"camera\" value=\"%1\"> %1</label>")
                       .arg(n);
    static const char *dayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int d = 0; d < 7; ++d)
        days += QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"day\" value=\"%1\"> %2</label>")
                    .arg(d)
                    .arg(QLatin1String(dayNames[d]));
    return QStringLiteral("<h1>Weekly schedule</h1>%1<div class=\"scroll\"><table id=\"schedule\"><tbody>%2</tbody></table>"
                          "</div><h2>Add an entry</h2><form class=\"stacked\" method=\"post\" action=\"/settings/schedule/add\">%3"
                          "<label>Task <select name=\"task\"><option value=\"0\">Record video</option>"
                          "<option value=\"1\">Arm cameras</option><option value=\"2\">Arm the system</option></select></label>"
                          "<label>From (HH:MM) <input name=\"start\" value=\"22:00\" pattern=\"\\d\\d:\\d\\d\"></label>"
                          "<label>To (HH:MM) <input name=\"stop\" value=\"06:00\" pattern=\"\\d\\d:\\d\\d\"></label>"
                          "<fieldset><legend>Cameras</legend>%4</fieldset><fieldset><legend>Days</legend>%5</fieldset>"
                          "<button type=\"submit\">Add</button></form>")
        .arg(messages(request), list, csrfField(request), cameras, days);
}

// The page's four steps from a posted form; false when a time is no "HH:MM".
bool scheduleChoiceOf(const WebRequest &request, ScheduleChoice &choice) {
    const QUrlQuery form = request.form();
    const int task = formValue(form, QStringLiteral("task")).toInt();
    if (task < 0 || task > 2) return false;
    choice.task = ScheduleTask(task);
    const QStringList start = formValue(form, QStringLiteral("start")).split(u':');
    const QStringList stop = formValue(form, QStringLiteral("stop")).split(u':');
    if (start.size() != 2 || stop.size() != 2) return false;
    choice.startHour = start[0];
    choice.startMinute = start[1];
    choice.stopHour = stop[0];
    choice.stopMinute = stop[1];
    for (const QString &c : form.allQueryItemValues(QStringLiteral("camera"))) {
        const int n = c.toInt();
        if (n >= 0 && n < kScheduleSlots) choice.cameras[size_t(n)] = true;
    }
    for (const QString &d : form.allQueryItemValues(QStringLiteral("day"))) {
        const int n = d.toInt();
        if (n >= 0 && n < 7) choice.days[size_t(n)] = true;
    }
    return true;
}

// What the console accepts as a camera's address: network streams and the station's own
// synthetic pictures, never a file or a device of the box (the window may add those).
bool networkAddress(const QString &url) {
    switch (urlKindOf(url)) {
    case UrlKind::Rtsp:
    case UrlKind::Http:
    case UrlKind::OtherStream:
    case UrlKind::Synthetic: return true;
    default: return false;
    }
}

}  // namespace

void addSettingsPages(WebRoutes &routes, WebContext &context) {
    routes.get(QStringLiteral("/settings"), WebRole::Admin, [](const WebRequest &request, const WebReplyPtr &reply) {
        QString links = QStringLiteral("<li><a href=\"/settings/cameras\">Cameras</a></li>"
                                       "<li><a href=\"/settings/schedule\">Weekly schedule</a></li>");
        for (const SettingsGroup &g : settingsGroups())
            links += QStringLiteral("<li><a href=\"/settings/%1\">%2</a></li>").arg(QLatin1String(g.path), QLatin1String(g.title));
        reply->html(framedPage(request, QStringLiteral("Settings"), QStringLiteral("<h1>Settings</h1><ul>%1</ul>").arg(links)));
    });

    for (const SettingsGroup &group : settingsGroups()) {
        const QString path = QStringLiteral("/settings/") + QLatin1String(group.path);
        routes.get(path, WebRole::Admin, [&context, group](const WebRequest &request, const WebReplyPtr &reply) {
            const auto snapshot = context.snapshot.current();
            QString fields;
            for (const QString &key : group.keys) fields += settingField(context, snapshot->settings, key);
            reply->html(framedPage(request, QLatin1String(group.title),
                                   QStringLiteral("<h1>%1</h1>%2<form class=\"stacked\" method=\"post\" action=\"%3\">%4%5"
                                                  "<button type=\"submit\">Save</button></form>")
                                       .arg(QLatin1String(group.title), messages(request), request.path, csrfField(request),
                                            fields)));
        });
        routes.post(path, WebRole::Admin, [&context, group, path](const WebRequest &request, const WebReplyPtr &reply) {
            QList<std::pair<QString, QString>> changes;
            const QString problem = changesOf(group, request.form(), context.snapshot.current()->settings, changes);
            if (!problem.isEmpty()) return backTo(reply, path, problem, false);
            if (changes.isEmpty()) return backTo(reply, path, QStringLiteral("nothing changed"), true);
            QStringList names;
            for (const auto &c : changes) names << c.first;
            WebStation *station = &context.station;
            const WebContext *ctx = &context;
            context.calls.ask(
                [station, ctx, changes] {
                    for (const auto &c : changes) station->settings.setValue(c.first, c.second);
                    station->settingsSaved();
                    ctx->publishNow();
                    return true;
                },
                [&context, reply, request, names, path](bool) {
                    context.logChange(request, QStringLiteral("changed the settings ") + names.join(QStringLiteral(", ")));
                    backTo(reply, path, QStringLiteral("saved: ") + names.join(QStringLiteral(", ")), true);
                });
        });
    }

    routes.get(QStringLiteral("/settings/cameras"), WebRole::Admin, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        CameraSlots *cameras = &context.station.cameras;
        context.calls.ask([cameras] { return std::make_pair(readCameraRows(*cameras), cameras->firstFreeSlot()); },
                          [request, reply](const std::pair<QList<CameraPageRow>, int> &page) {
                              reply->html(framedPage(request, QStringLiteral("Cameras"),
                                                     camerasBody(request, page.first, page.second),
                                                     {QStringLiteral("camera_add.js")}));
                          });
    });

    routes.post(QStringLiteral("/settings/cameras/(\\d{1,2})"), WebRole::Admin,
                [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const int n = request.captureNumber(0);
        const QString back = QStringLiteral("/settings/cameras");
        if (n < 0 || n >= CameraSlots::kCount) return reply->error(404, QStringLiteral("no such camera"), false);
        const QUrlQuery form = request.form();
        const QString title = formValue(form, QStringLiteral("title")).trimmed();
        bool ok = false;
        const int sensitivity = formValue(form, QStringLiteral("sensitivity")).trimmed().toInt(&ok);
        if (!ok || sensitivity < 1 || sensitivity > 50)
            return backTo(reply, back, QStringLiteral("the motion sensitivity is a whole number from 1 to 50"), false);
        if (title.size() > 64 || std::any_of(title.begin(), title.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return backTo(reply, back, QStringLiteral("a title is one line of at most 64 characters"), false);
        const bool record = formValue(form, QStringLiteral("record")) == QLatin1String("True");
        // The camera page's boxes: recording or arming switches the camera on; a camera
        // switched off is not armed.
        bool armed = formValue(form, QStringLiteral("armed")) == QLatin1String("True");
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
                if (!title.isEmpty()) p.set(k::Title, title);
                p.set(k::Active, active);
                p.set(k::Armed, armed);
                p.set(k::Record, record);
                p.set(k::MotionSensitivity, sensitivity);
                cameras.releaseForSetup(n);
                QString error;
                if (!cameras.storeProfile(n, p, &error)) return error;
                if (cameras.applyProfile(n, path)) cameras.prepareCamera(n);
                else error = cameras.cameraInitError();
                ctx->publishNow();
                return error;
            },
            [&context, reply, request, n, back](const QString &error) {
                if (error.isEmpty())
                    context.logChange(request, QStringLiteral("changed the settings of camera %1").arg(n));
                backTo(reply, back, error.isEmpty() ? QStringLiteral("camera %1 saved").arg(n) : error, error.isEmpty());
            });
    });

    routes.get(QStringLiteral("/settings/schedule"), WebRole::Admin, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        Scheduler *scheduler = &context.station.scheduler;
        context.calls.ask([scheduler] { return scheduler->schedule().rows(); },
                          [request, reply](const QList<ScheduleRow> &rows) {
                              reply->html(framedPage(request, QStringLiteral("Weekly schedule"), scheduleBody(request, rows)));
                          });
    });

    routes.post(QStringLiteral("/settings/schedule/add"), WebRole::Admin,
                [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const QString back = QStringLiteral("/settings/schedule");
        ScheduleChoice choice;
        if (!scheduleChoiceOf(request, choice))
            return backTo(reply, back, QStringLiteral("the times are HH:MM, the task one of the three"), false);
        Scheduler *scheduler = &context.station.scheduler;
        context.calls.ask(
            [scheduler, choice]() -> QString {
                // The scheduler page's checks and its store.
                const std::optional<ScheduleRow> row = buildScheduleRow(choice, scheduler->words());
                if (!row) return {};
                scheduler->store(*row);
                scheduler->save();
                return row->description;
            },
            [&context, reply, request, back](const QString &added) {
                if (added.isEmpty())
                    return backTo(reply, back,
                                  QStringLiteral("refused: the times are two digits each, a camera task needs a camera "
                                                 "and every entry a day"),
                                  false);
                context.logChange(request, QStringLiteral("added the schedule entry ") + added);
                backTo(reply, back, QStringLiteral("added: ") + added, true);
            });
    });

    routes.post(QStringLiteral("/settings/schedule/remove"), WebRole::Admin,
                [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const QString code = request.form().queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        Scheduler *scheduler = &context.station.scheduler;
        context.calls.ask(
            [scheduler, code]() -> QString {
                const int i = scheduler->schedule().indexOf(code);
                if (i < 0) return {};
                const QString description = scheduler->schedule().at(i).description;
                scheduler->removeAt(i);
                scheduler->save();
                return description;
            },
            [&context, reply, request](const QString &removed) {
                const QString back = QStringLiteral("/settings/schedule");
                if (removed.isEmpty()) return backTo(reply, back, QStringLiteral("no such entry"), false);
                context.logChange(request, QStringLiteral("removed the schedule entry ") + removed);
                backTo(reply, back, QStringLiteral("removed: ") + removed, true);
            });
    });
    // One try of an address at a time: each holds a thread for up to ten seconds.
    auto probing = std::make_shared<std::atomic<bool>>(false);
    routes.post(QStringLiteral("/settings/cameras/test"), WebRole::Admin,
                [&context, probing](const WebRequest &request, const WebReplyPtr &reply) {
        const QUrlQuery form = request.form();
        const QString address = formValue(form, QStringLiteral("url")).trimmed();
        const auto answer = [reply](bool ok, const QString &text) {
            reply->json(QJsonDocument(QJsonObject{{QStringLiteral("ok"), ok}, {QStringLiteral("text"), text}}));
        };
        if (!networkAddress(address))
            return answer(false, QStringLiteral("the address is a network camera's: rtsp://, http:// or https://"));
        if (probing->exchange(true)) return answer(false, QStringLiteral("another test is under way; try again in a moment"));
        const QString url =
            joinUrlCredentials(address, formValue(form, QStringLiteral("user")), formValue(form, QStringLiteral("password")));
        const WebContext *ctx = &context;
        context.calls.post([ctx, url, probing, answer] {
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
                                 ctx->calls.onWebThread([answer, ok = !picture.isNull(), text] { answer(ok, text); });
                             });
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
        const int n = formValue(form, QStringLiteral("slot")).toInt(&slotGiven);
        if (name.isEmpty() || name.size() > 64 || std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return backTo(reply, back, QStringLiteral("a camera's name is one line of 1 to 64 characters"), false);
        if (!networkAddress(address) || (!subAddress.isEmpty() && !networkAddress(subAddress)))
            return backTo(reply, back, QStringLiteral("the address is a network camera's: rtsp://, http:// or https://"), false);
        if (!slotGiven || n < 0 || n >= CameraSlots::kCount) return backTo(reply, back, QStringLiteral("no such slot"), false);
        const SourceEntry entry{name, joinUrlCredentials(address, user, password)};
        const QString sub = subAddress.isEmpty() ? QString() : joinUrlCredentials(subAddress, user, password);
        WebStation *station = &context.station;
        const WebContext *ctx = &context;
        context.calls.ask(
            [station, ctx, entry, sub, n]() -> QString {
                CameraSlots *cameras = &station->cameras;
                EventLog *log = &station->log;
                const SourcesChange change{*cameras, *log, station->texts, ctx->folders.profile() + QStringLiteral("sources.lst")};
                // Placed once the device list has read sources.lst again, as the window's dialog does.
                return addNetworkSource(change, entry, cameras, [cameras, log, ctx, entry, sub, n](int device) {
                    if (!cameras->placeSource(n, device, entry.name, sub)) log->logLine(cameras->cameraInitError(), grade::Error);
                    ctx->publishNow();
                });
            },
            [&context, reply, request, name, n, back](const QString &problem) {
                if (!problem.isEmpty()) return backTo(reply, back, problem, false);
                context.logChange(request, QStringLiteral("added the network camera %1 in slot %2").arg(name).arg(n));
                backTo(reply, back, QStringLiteral("camera %1 added; it shows in slot %2 in a moment").arg(name).arg(n), true);
            });
    });
}

}  // namespace vc
