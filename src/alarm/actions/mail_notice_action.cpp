/*
 * Queues the notice mail of a sensor's trip as a cache file written on the "alarm:notices" worker;
 * a write that fails is logged when the worker answers on the main thread.
 */
#include "alarm/actions/mail_notice_action.h"

#include "alarm/alarm_settings.h"
#include "core/event_sink.h"
#include "core/program_folders.h"
#include "platform/whole_file.h"
#include "settings/interface_texts.h"

namespace vc {

MailNoticeAction::MailNoticeAction(const AlarmContext &context, QObject *parent)
    : QObject(parent), AlarmAction(context), worker_(this, "alarm:notices") {}

void MailNoticeAction::run(AlarmEvent &event) {
    if (!event.fromSensor() || !event.starts() || !c_.settings.sensorNotice()) return;
    const int n = event.number;
    const QString file = c_.folders.emailCache() + QStringLiteral("Sensor%1.sen").arg(n);
    const QByteArray text = (c_.texts.msg(QStringLiteral("mail_body_sensor")) + c_.settings.sensorName(n)).toUtf8();
    // The path and text are captured by value, so the job reads neither settings nor texts off the
    // main thread.
    worker_.run([file, text] { return writeWholeFile(file, text); },
                [this](bool written) {
                    if (!written) c_.events.logLine(QStringLiteral("Cache Error (email)!"), grade::Error);
                });
}

}  // namespace vc
