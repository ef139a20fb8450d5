#pragma once
// The still frame of a camera's motion alarm (`CB_motion_capture`): the picture of the
// moment the episode starts, taken on the main thread, with its Camera row at once. It is
// encoded, written and copied into the mail and FTP caches (`CB_motion_mail`,
// `CB_motion_ftp`) on the "stills" worker, in the order of the alarms; a still that could
// not be written is logged when the worker answers. Actions after it find the still in the
// event and may wait for it.
#include <QObject>

#include "alarm/actions/alarm_action.h"
#include "camera/capture/still_writer.h"
#include "platform/serial_worker.h"

namespace vc {

class StillAction : public QObject, public AlarmAction {
    Q_OBJECT
public:
    explicit StillAction(const AlarmContext &context, QObject *parent = nullptr);
    void run(AlarmEvent &event) override;

private:
    StillWriter stillWriter_;  // used on the stills worker only
    SerialWorker stills_;      // last: its jobs use the still writer
};

}  // namespace vc
