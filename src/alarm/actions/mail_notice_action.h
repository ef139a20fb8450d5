#pragma once
// The notice mail of a sensor's trip (`CB_sensor_email`, with `E_mail_to` set): the file
// "Sensor<n>.sen" in the mail cache, written on its worker. A notice not mailed yet is
// replaced; the mail sender never sees half a file. The recordings' mail and FTP hand-over
// is the recording hand-over's; a camera's still goes to the caches with the still.
#include <QObject>

#include "alarm/actions/alarm_action.h"
#include "platform/serial_worker.h"

namespace vc {

class MailNoticeAction : public QObject, public AlarmAction {
    Q_OBJECT
public:
    explicit MailNoticeAction(const AlarmContext &context, QObject *parent = nullptr);
    void run(AlarmEvent &event) override;

private:
    SerialWorker worker_;
};

}  // namespace vc
