/*
 * Takes a camera's still when its motion episode starts: the latest frame is held in a shared
 * snapshot, the Camera row is logged and a `StillInProgress` is put in the event on the main
 * thread; the stills worker then writes the JPEG and copies it into the chosen caches.
 */
#include "alarm/actions/still_action.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "alarm/alarm_settings.h"
#include "alarm/cache_copy.h"
#include "camera/camera_slots.h"
#include "camera/event_name.h"
#include "core/event_sink.h"
#include "core/log_folder.h"
#include "core/program_folders.h"
#include "settings/interface_texts.h"

namespace vc {

StillAction::StillAction(const AlarmContext &context, QObject *parent)
    : QObject(parent), AlarmAction(context), stills_(this, "stills") {}

void StillAction::run(AlarmEvent &event) {
    if (!event.fromCamera() || !event.starts() || !c_.settings.motionStill()) return;
    const int n = event.number;
    CameraSlot &s = c_.cameras.slot(n);
    // The program action builds its event name from the same slot name and time, so the file name
    // it appends matches this file.
    const QString frame =
        c_.logFolder.path() + QStringLiteral("frame/") + eventName(s.name(), event.when) + QStringLiteral(".jpg");
    auto picture = std::make_shared<const FrameSnapshot>(s.capture().frames()->latest());  // the alarm's moment
    c_.events.logAlarm(QString::number(n), QStringLiteral("P"), frame);
    auto still = std::make_shared<StillInProgress>();
    still->frame = frame;
    event.still = still;

    QStringList caches;
    const HandOverChannels channels = c_.settings.motionChannels();
    if (channels.mail) caches.append(c_.folders.emailCache());
    if (channels.ftp) caches.append(c_.folders.ftpCache());
    stills_.run(
        [this, picture, frame, caches] {
            // The frame folder may not exist yet; mkpath creates it before the write.
            QDir().mkpath(QFileInfo(frame).path());
            const bool written = stillWriter_.write(*picture, frame, 100);
            // A frame that was not saved is simply not copied.
            if (written)
                for (const QString &cache : caches) copyIntoCache(frame, cache);
            return written;
        },
        [this, still](bool written) {
            if (!written) c_.events.logLine(c_.texts.msg(QStringLiteral("log_still_fail")) + still->frame, grade::Error);
            // The waiting callbacks run whether or not the file was written, so a waiting program
            // still starts after a failed write.
            for (const auto &next : still->whenWritten) next();
        });
}

}  // namespace vc
