#pragma once
// Changes to sources.lst that the operator makes (the window's camera page, the web
// console): the list edited and saved whole, the change logged by the camera's name only
// (an address may hold a password), and the device list asked to read the file again. A new
// network camera is handed back once the device list holds it, to be placed in a slot.
#include <QString>
#include <functional>

#include "camera/sources_file.h"

class QObject;

namespace vc {

class CameraSlots;
class EventSink;
class InterfaceTexts;

struct SourcesChange {
    CameraSlots &cameras;
    EventSink &log;
    const InterfaceTexts &texts;
    QString sourcesPath;
};

// Applies `edit` to sources.lst and saves it. Empty when done (then `logKey` + `name` is
// logged and the device list refreshed), else the operator's words for what failed: a list
// that cannot be read or an edit it refuses, or a save that failed (also logged as an error).
QString editSources(const SourcesChange &change, const std::function<bool(SourcesFile &)> &edit,
                    const QString &logKey, const QString &name);

// Appends `entry` like editSources. Once saved, and when `whenListed` is set, calls it on
// `receiver`'s thread with the entry's place in the device list as soon as the list has
// read the file again (not at all when the new list lacks it, or `receiver` is gone).
QString addNetworkSource(const SourcesChange &change, const SourceEntry &entry, QObject *receiver,
                         std::function<void(int device)> whenListed);

}  // namespace vc
