/*
 * Sends settings saves to a serial worker with at most one write running and one waiting. A
 * refused save never reaches the worker.
 */
#include "settings/settings_saver.h"

#include "settings/system_settings.h"

namespace vc {

namespace {

struct WriteResult {
    bool ok = false;
    QString error;
};

}  // namespace

SettingsSaver::SettingsSaver(const QString &path, QObject *parent)
    : QObject(parent), path_(path), worker_(this, "settings:save") {}

SettingsSaver::~SettingsSaver() = default;

void SettingsSaver::save(const SystemSettings &settings) {
    if (!settings.saveRefusal().isEmpty()) {
        emit saveFailed(settings.saveRefusal());
        return;
    }
    const QString text = settings.list().text();
    if (writing_) {
        // A save requested during a write replaces the one already waiting: while A is being
        // written, B and then C are requested, and only C follows A.
        waiting_ = text;
        return;
    }
    write(text);
}

void SettingsSaver::write(const QString &text) {
    writing_ = true;
    worker_.run(
        [path = path_, text] {
            WriteResult r;
            r.ok = SystemSettings::saveSystemText(path, text, &r.error);
            return r;
        },
        [this](const WriteResult &r) {
            writing_ = false;
            if (!r.ok) emit saveFailed(r.error);
            if (!waiting_) return;
            const QString next = *waiting_;
            waiting_.reset();
            write(next);
        });
}

bool SettingsSaver::saveNow(const SystemSettings &settings, QString *error) {
    // Clearing waiting_ before the wait stops the finishing write from starting the older content
    // afterwards.
    waiting_.reset();
    worker_.waitUntilDone();
    if (!settings.saveRefusal().isEmpty()) {
        if (error) *error = settings.saveRefusal();
        return false;
    }
    return SystemSettings::saveSystemText(path_, settings.list().text(), error);
}

}  // namespace vc
