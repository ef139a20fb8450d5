#pragma once
// Saves system.dat on a worker thread, so a slow or hung disk never holds the main thread
// (the floor map saves at every marker drop). Saves follow each other in order; while one
// is being written, only the newest content waits for its turn: the file always ends with
// the content of the last request.
#include <QObject>
#include <QString>
#include <optional>

#include "platform/serial_worker.h"

namespace vc {

class SystemSettings;

class SettingsSaver : public QObject {
    Q_OBJECT
public:
    explicit SettingsSaver(const QString &path, QObject *parent = nullptr);
    ~SettingsSaver() override;  // writes what was asked for before it ends

    // Saves the settings as they stand now, soon, on the worker.
    void save(const SystemSettings &settings);
    // Writes `settings` at once on the calling thread, after the save under way, and drops
    // the content still waiting (this is newer). The exit routine's save; false with
    // `error` set when the file cannot be written.
    bool saveNow(const SystemSettings &settings, QString *error = nullptr);
    // Nothing being written and nothing waiting.
    bool isIdle() const { return !writing_ && !waiting_; }

signals:
    // A save on the worker failed: the file and the reason.
    void saveFailed(const QString &error);

private:
    void write(const QString &text);

    const QString path_;
    bool writing_ = false;
    std::optional<QString> waiting_;
    SerialWorker worker_;  // last: its jobs use the members above
};

}  // namespace vc
