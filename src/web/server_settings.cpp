// /settings (admins): the weekly schedule, mail, motion alarms and integration (the cameras
// in server_camera_settings.cpp), with the window's checks, put into effect through the same
// core calls the window's pages make.
// Every change is logged with the user's name (never a value: some are passwords).
#include <QUrl>

#include "core/log_grades.h"
#include "scheduler/scheduler.h"
#include "settings/settings_keys.h"
#include "settings/settings_table.h"
#include "settings/settings_value_check.h"
#include "settings/system_settings.h"
#include "web/server_forms.h"
#include "web/server_page.h"
#include "web/server_pages.h"

namespace vc {
namespace {

// The system settings a page of the console edits, in the order of the window's page.
struct SettingsGroup {
    // path is the segment after /settings/, title is both the link text and the heading, and keys
    // are setting names in the order the page shows them.
    const char *path, *title;
    QStringList keys;
};

// Built once, on the first call. Both the index links and the route loop below read this list, so
// a group added here gets a link, a GET and a POST together.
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

// The window's caption of a key: a box's own text, a field's label "L_<key without prefix>".
QString captionOf(const WebContext &context, const QString &key) {
    // A flag's caption is msg(key) itself. Any other kind looks up "L_" plus the part after the
    // first underscore, so a key "A_B_C" asks for "L_B_C". A key with no underscore gets indexOf
    // -1, mid(0) keeps the whole key, and an empty caption falls back to the key.
    const SettingEntry *entry = findSetting(key);
    QString caption = entry && entry->kind == SettingKind::Flag
                          ? context.msg(key)
                          : context.msg(QStringLiteral("L_") + key.mid(key.indexOf(u'_') + 1));
    return caption.isEmpty() ? key : caption;
}

QString settingField(const WebContext &context, const ValueList &values, const QString &key) {
    const SettingEntry *entry = findSetting(key);
    // An unknown key gives no field at all. A key missing from the values shows its entry's
    // initial value.
    if (!entry) return {};
    const QString value = values.contains(key) ? values.value(key) : entry->initial;
    const QString caption = htmlEscaped(captionOf(context, key));
    const QString name = htmlEscaped(key);
    switch (entry->kind) {
    case SettingKind::Flag:
        // The box is checked only when the value is exactly "True". A ticked box posts "True" and
        // an unticked box posts nothing, which changesOf reads as "False".
        return QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"%1\" value=\"True\"%2> %3</label>")
            .arg(name, value == QLatin1String("True") ? QStringLiteral(" checked") : QString(), caption);
    case SettingKind::Number:
    case SettingKind::Index:
        return QStringLiteral("<label>%1 <input name=\"%2\" inputmode=\"numeric\" value=\"%3\"></label>")
            .arg(caption, name, htmlEscaped(value));
    case SettingKind::Text:
        // A secret's value is never written into the page: the field stays empty, and the
        // placeholder only says whether something is stored.
        if (isSecretSetting(key))
            return QStringLiteral("<label>%1 <input type=\"password\" name=\"%2\" autocomplete=\"off\" "
                                  "placeholder=\"%3\"></label>")
                .arg(caption, name, value.isEmpty() ? QStringLiteral("(not set)") : QStringLiteral("(unchanged)"));
        // The value is escaped, so quotes and angle brackets in a stored setting can't end the
        // attribute.
        return QStringLiteral("<label>%1 <input name=\"%2\" value=\"%3\"></label>").arg(caption, name, htmlEscaped(value));
    }
    return {};
}

// The settings of a group as posted: every key of the group checked; a password left empty
// stays as it is, a box not sent is off (as an unticked box is).
QString changesOf(const SettingsGroup &group, const QUrlQuery &form, const ValueList &current,
                  QList<std::pair<QString, QString>> &changes) {
    // Every key's problem is collected rather than stopping at the first, so a single answer lists
    // them all.
    QStringList problems;
    for (const QString &key : group.keys) {
        const SettingEntry *entry = findSetting(key);
        // For a flag, anything but "True", an absent field included, becomes "False". Other kinds
        // take the posted text as it is.
        QString given = entry->kind == SettingKind::Flag
                            ? (formValue(form, key) == QLatin1String("True") ? QStringLiteral("True") : QStringLiteral("False"))
                            : formValue(form, key);
        // An empty secret field is skipped, so the stored secret stays untouched and a shown
        // placeholder never overwrites it.
        if (isSecretSetting(key) && given.isEmpty()) continue;
        QString stored;
        // settingValueProblem returns text for a refused value and otherwise fills stored. It is
        // stored, not the raw given text, that is compared and saved.
        if (const QString problem = settingValueProblem(key, given, &stored); !problem.isEmpty()) {
            problems << problem;
            continue;
        }
        // A key never saved compares against its entry's initial value, the same value
        // settingField shows.
        const QString before = current.contains(key) ? current.value(key) : entry->initial;
        // Only values that differ become changes, so posting the page untouched yields an empty
        // list and "nothing changed".
        if (stored != before) changes.append({key, stored});
    }
    // An empty result means every key passed. Otherwise the problems come joined by "; ", and the
    // caller saves none of the changes.
    return problems.join(QStringLiteral("; "));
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
    // One box per schedule slot, numbered from 0 and all named "camera". The form posts that name
    // once for each ticked box, and scheduleChoiceOf reads them all.
    for (int n = 0; n < kScheduleSlots; ++n)
        cameras += QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"camera\" value=\"%1\"> %1</label>")
                       .arg(n);
    static const char *dayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Days go by number, 0 for Mon to 6 for Sun, and scheduleChoiceOf reads them back by that
    // number.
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
    // toInt gives 0 for a missing or non-numeric value, so such a task is read as 0, Record video.
    const int task = formValue(form, QStringLiteral("task")).toInt();
    if (task < 0 || task > 2) return false;
    choice.task = ScheduleTask(task);
    // Only the split into two parts is checked here; the digits themselves are checked by
    // buildScheduleRow on the main thread. "22:00" gives "22" and "00", while "2200" gives one
    // part and false.
    const QStringList start = formValue(form, QStringLiteral("start")).split(u':');
    const QStringList stop = formValue(form, QStringLiteral("stop")).split(u':');
    if (start.size() != 2 || stop.size() != 2) return false;
    choice.startHour = start[0];
    choice.startMinute = start[1];
    choice.stopHour = stop[0];
    choice.stopMinute = stop[1];
    for (const QString &c : form.allQueryItemValues(QStringLiteral("camera"))) {
        const int n = c.toInt();
        // Numbers outside 0 to kScheduleSlots-1 are ignored. A non-number converts to 0 and so
        // ticks camera 0.
        if (n >= 0 && n < kScheduleSlots) choice.cameras[size_t(n)] = true;
    }
    for (const QString &d : form.allQueryItemValues(QStringLiteral("day"))) {
        const int n = d.toInt();
        if (n >= 0 && n < 7) choice.days[size_t(n)] = true;
    }
    return true;
}

}  // namespace

void addSettingsPages(WebRoutes &routes, WebContext &context) {
    // The index lists the two fixed pages first, then one link per group, all in settingsGroups
    // order.
    routes.get(QStringLiteral("/settings"), WebRole::Admin, [](const WebRequest &request, const WebReplyPtr &reply) {
        QString links = QStringLiteral("<li><a href=\"/settings/cameras\">Cameras</a></li>"
                                       "<li><a href=\"/settings/schedule\">Weekly schedule</a></li>");
        for (const SettingsGroup &g : settingsGroups())
            links += QStringLiteral("<li><a href=\"/settings/%1\">%2</a></li>").arg(QLatin1String(g.path), QLatin1String(g.title));
        reply->html(framedPage(request, QStringLiteral("Settings"), QStringLiteral("<h1>Settings</h1><ul>%1</ul>").arg(links)));
    });

    for (const SettingsGroup &group : settingsGroups()) {
        const QString path = QStringLiteral("/settings/") + QLatin1String(group.path);
        // group is copied into each handler, since the loop variable ends with the loop. The
        // fields are filled from the published snapshot, not from the main thread's settings.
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
            // Checked against the current snapshot. With any problem nothing is written, not even
            // the keys that passed.
            const QString problem = changesOf(group, request.form(), context.snapshot.current()->settings, changes);
            if (!problem.isEmpty()) return backTo(reply, path, problem, false);
            if (changes.isEmpty()) return backTo(reply, path, QStringLiteral("nothing changed"), true);
            QStringList names;
            for (const auto &c : changes) names << c.first;
            WebStation *station = &context.station;
            const WebContext *ctx = &context;
            // The first function runs the writes on the main thread and captures only pointers and
            // a copy of the changes. The second, given its result, logs and answers.
            context.calls.ask(
                [station, ctx, changes] {
                    // Every changed key is written first. settingsSaved is then called once for
                    // the whole group, and publishNow after it.
                    for (const auto &c : changes) station->settings.setValue(c.first, c.second);
                    station->settingsSaved();
                    ctx->publishNow();
                    return true;
                },
                [&context, reply, request, names, path](bool) {
                    // The log names only the keys, never their values, since some of them are
                    // passwords.
                    context.logChange(request, QStringLiteral("changed the settings ") + names.join(QStringLiteral(", ")));
                    backTo(reply, path, QStringLiteral("saved: ") + names.join(QStringLiteral(", ")), true);
                });
        });
    }

    routes.get(QStringLiteral("/settings/schedule"), WebRole::Admin, [&context](const WebRequest &request, const WebReplyPtr &reply) {
        Scheduler *scheduler = &context.station.scheduler;
        // The rows are read on the main thread, and the page is built on the web thread from the
        // copy handed back.
        context.calls.ask([scheduler] { return scheduler->schedule().rows(); },
                          [request, reply](const QList<ScheduleRow> &rows) {
                              reply->html(framedPage(request, QStringLiteral("Weekly schedule"), scheduleBody(request, rows)));
                          });
    });

    routes.post(QStringLiteral("/settings/schedule/add"), WebRole::Admin,
                [&context](const WebRequest &request, const WebReplyPtr &reply) {
        const QString back = QStringLiteral("/settings/schedule");
        ScheduleChoice choice;
        // Only the form's shape is checked here. The rules on digits, cameras and days are applied
        // by buildScheduleRow.
        if (!scheduleChoiceOf(request, choice))
            return backTo(reply, back, QStringLiteral("the times are HH:MM, the task one of the three"), false);
        Scheduler *scheduler = &context.station.scheduler;
        context.calls.ask(
            [scheduler, choice]() -> QString {
                // The scheduler page's checks and its store.
                const std::optional<ScheduleRow> row = buildScheduleRow(choice, scheduler->words());
                if (!row) return {};
                scheduler->store(*row);
                // The entry is stored and the schedule saved in the same main-thread call.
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
                // The code is looked up when the main thread runs the call. A code already gone,
                // or one never sent, gives -1 and "no such entry".
                const int i = scheduler->schedule().indexOf(code);
                if (i < 0) return {};
                // The description is read before removeAt, because after it that row is gone.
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
    // The camera pages are added last, from this same call, so they share this route table.
    addCameraSettingsPages(routes, context);
}

}  // namespace vc
