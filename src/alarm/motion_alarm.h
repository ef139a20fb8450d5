#pragma once
// A camera's motion alarm as an episode. The first motion of an armed camera starts an
// episode and raises its start in the alarm pipeline (`AlarmActions`); motion during the
// episode extends it and raises that it continues (a recording switched on meanwhile starts
// then), and every 10 minutes of an episode the log says the motion goes on. An episode
// ends when motion has stopped for the record length (`E_motion_rec_length`) or when its
// camera is disarmed, which raises its end; arming again starts afresh.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>

namespace vc {

class AlarmActions;
class CameraSlots;
class EventSink;
class InterfaceTexts;
class VoiceAlert;

class MotionAlarmActions : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const InterfaceTexts &texts;
        EventSink &events;
    };
    MotionAlarmActions(const Seams &seams, CameraSlots &cameras, AlarmActions &actions, VoiceAlert &voice,
                       QObject *parent = nullptr);

    // Motion seen by the armed camera n.
    void motionAlarm(int n);
    // The episode of slot n has had no motion for the record length.
    void episodeEnded(int n);
    // Ends the episode of slot n, if one runs: its recording stops and is handed over.
    // Disarming a camera comes here too.
    void endEpisode(int n);
    // The voice-alert test of camera n: the error text to show, empty when it plays.
    QString voiceTest(int n);

    // Motion events per camera since the daily report last read them.
    std::array<int, 16> &motionCounters();

private:
    // Motion again during the episode of slot n.
    void continueEpisode(int n);

    const InterfaceTexts &texts_;
    EventSink &events_;
    CameraSlots &cameras_;
    AlarmActions &actions_;
    VoiceAlert &voice_;
    // When each slot's episode began, and how many "motion continues" lines it has had.
    std::array<QDateTime, 16> episodeStart_;
    std::array<int, 16> episodeLines_{};
};

}  // namespace vc
