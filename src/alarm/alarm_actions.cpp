/*
 * Builds the alarm pipeline once and runs it for each event: `raise` counts the event, then passes
 * that same event through every action in list order, so a still set by one action is seen by the
 * later ones.
 */
#include "alarm/alarm_actions.h"

#include "alarm/actions/log_line_action.h"
#include "alarm/actions/mail_notice_action.h"
#include "alarm/actions/motion_recording_action.h"
#include "alarm/actions/program_action.h"
#include "alarm/actions/sensor_recording_action.h"
#include "alarm/actions/sms_action.h"
#include "alarm/actions/still_action.h"
#include "alarm/actions/tell_observers_action.h"
#include "alarm/actions/voice_action.h"

namespace vc {

AlarmActions::AlarmActions(const Seams &seams, CameraSlots &cameras, RecordingControl &recording, VoiceAlert &voice,
                           GsmModem &modem, QObject *parent)
    : QObject(parent),
      settings_(seams.settings),
      handOver_(settings_, seams.folders, seams.texts, seams.events, cameras, this) {
    // The context refers to `settings_`, `handOver_` and `observers_`, which are all constructed
    // before this body runs and are destroyed after `actions_`, the last member.
    const AlarmContext context{settings_, seams.folders, seams.logFolder, seams.texts, seams.events,
                               cameras,   recording,     handOver_,       voice,       modem,
                               observers_};
    // The order the actions run in, for both kinds: a camera's motion records before its
    // voice alert and SMS, a sensor's camera records after its notice mail.
    actions_.push_back(std::make_unique<LogLineAction>(context));
    // The still action has to come before the program action, which reads `event.still` to wait
    // for the still.
    actions_.push_back(std::make_unique<StillAction>(context));
    actions_.push_back(std::make_unique<MotionRecordingAction>(context));
    actions_.push_back(std::make_unique<VoiceAction>(context));
    actions_.push_back(std::make_unique<SmsAction>(context));
    actions_.push_back(std::make_unique<MailNoticeAction>(context));
    actions_.push_back(std::make_unique<SensorRecordingAction>(context));
    actions_.push_back(std::make_unique<ProgramAction>(context));
    actions_.push_back(std::make_unique<TellObserversAction>(context));
}

AlarmActions::~AlarmActions() = default;

// The event is taken by value, so the actions set its still on this call's own event and not on
// the caller's.
void AlarmActions::raise(AlarmEvent event) {
    counters_.count(event);
    for (const auto &action : actions_) action->run(event);
}

}  // namespace vc
