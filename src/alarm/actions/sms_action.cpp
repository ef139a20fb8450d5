/*
 * Sends one SMS through the modem at an alarm's start, when a number is set and SMS is on for the
 * source kind; a camera's text names its number and title, a sensor's text its name.
 */
#include "alarm/actions/sms_action.h"

#include "alarm/alarm_settings.h"
#include "camera/camera_slots.h"
#include "notify/sms/gsm_modem.h"
#include "settings/interface_texts.h"

namespace vc {

void SmsAction::run(AlarmEvent &event) {
    if (!event.starts() || !c_.settings.smsNumberSet()) return;
    const int n = event.number;
    if (event.fromCamera()) {
        if (!c_.settings.motionSms()) return;
        c_.modem.sendSms(c_.texts.msg(QStringLiteral("msg_sms_cam")) + QStringLiteral("Cam ") + QString::number(n) +
                         u'(' + c_.cameras.slot(n).title() + u')');
    } else if (c_.settings.sensorSms()) {
        c_.modem.sendSms(c_.texts.msg(QStringLiteral("msg_sms_sen")) + c_.settings.sensorName(n) + u'.');
    }
}

}  // namespace vc
