/*
 * Edits sources.lst and reports the outcome. editSources loads the file, applies the caller's
 * edit, saves, logs the result and asks the device catalogue to refresh. addNetworkSource appends
 * one entry that way, then watches the catalogue's change reports until the new name appears.
 */
#include "camera/network_camera_add.h"

#include <memory>

#include "camera/camera_slots.h"
#include "camera/capture/device_catalogue.h"
#include "camera/source_names.h"
#include "core/event_sink.h"
#include "core/log_grades.h"
#include "settings/interface_texts.h"

namespace vc {

QString editSources(const SourcesChange &change, const std::function<bool(SourcesFile &)> &edit,
                    const QString &logKey, const QString &name) {
    SourcesFile file(change.sourcesPath);
    // A list that cannot be read and an edit that is refused give the same message, and nothing is
    // written in either case.
    if (!file.load() || !edit(file)) return change.texts.msg(QStringLiteral("msg_source_invalid"));
    QString error;
    if (!file.save(&error)) {
        const QString problem = change.texts.msg(QStringLiteral("msg_sources_save_err")) + error;
        change.log.logLine(problem, grade::Error);
        return problem;
    }
    change.log.logLine(change.texts.msg(logKey) + name, grade::Notice);
    // The refresh happens only after a successful save, so the rescan reads a file that already
    // holds the edit.
    change.cameras.devices().refresh();
    return {};
}

QString addNetworkSource(const SourcesChange &change, const SourceEntry &entry, QObject *receiver,
                         std::function<void(int device)> whenListed) {
    const QString problem = editSources(change, [&entry](SourcesFile &f) { return f.append(entry); },
                                        QStringLiteral("log_source_added"), entry.name);
    if (!problem.isEmpty() || !whenListed) return problem;
    // The scan asked for above reports after this returns. A scan that was already under
    // way reports first without the entry, so a few reports are watched, not just the next.
    DeviceCatalogue *devices = &change.cameras.devices();
    // The lambda's copies share the connection and the counter, which lets it disconnect itself. A
    // budget of 3 reports covers a scan already under way plus the one asked for.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto reportsLeft = std::make_shared<int>(3);
    *connection = QObject::connect(
        devices, &DeviceCatalogue::changed, receiver,
        [devices, connection, reportsLeft, name = entry.name, whenListed = std::move(whenListed)] {
            const int device = indexOfStableName(devices->devices().video, name);
            // The lambda disconnects once the name is found or after the third report without it,
            // so whenListed runs at most once.
            if (device >= 0 || --*reportsLeft == 0) QObject::disconnect(*connection);
            if (device >= 0) whenListed(device);
        });
    return {};
}

}  // namespace vc
