#pragma once
// Voice alerts: the wave files "cam<n>.wav" (cameras) and "Sen<n>.wav" (sensors) in the
// profile folder, spoken when an alarm fires. Playing happens on the audio worker; the
// caller learns at once whether the alert could be started.
#include <QHash>
#include <QObject>
#include <QString>

#include "platform/audio_out.h"

namespace vc {

enum class AlertKind { CAMERA, SENSOR };

class VoiceAlert : public QObject {
    Q_OBJECT
public:
    // `profileFolder` ends with "/". The sound output follows VIGILCORE_AUDIO.
    explicit VoiceAlert(const QString &profileFolder, QObject *parent = nullptr);
    VoiceAlert(const QString &profileFolder, AudioSink sink, QObject *parent = nullptr);

    // `play`: starts the alert of camera or sensor `index` and returns 0, or returns -1 when
    // its file is missing, holds no sound that can be decoded, or too many alerts wait.
    // Never waits for the sound. A failure of the sound output itself comes later, as
    // `playFailed`.
    int play(int index, AlertKind kind);

    // Profile folder + "cam<n>.wav" or "Sen<n>.wav".
    static QString alertFile(const QString &profileFolder, int index, AlertKind kind);
    // Copies the alerts shipped with the program (spoken "Camera <n> alarm." and "Sensor
    // <n> alarm.") into the profile folder wherever a file is missing; an operator's own
    // recordings are never replaced. Returns how many files were copied. Run at start-up.
    static int seedDefaultAlerts(const QString &profileFolder);

signals:
    // The alert was played to its end; `frames` were decoded from its file.
    void played(int index, vc::AlertKind kind, qint64 frames);
    // The alert was started but could not be played (no sound output, unreadable data).
    void playFailed(int index, vc::AlertKind kind, const QString &reason);

private:
    void onFinished(quint64 ticket, bool ok, qint64 frames, const QString &error);

    QString profileFolder_;
    AudioOut out_;
    QHash<quint64, std::pair<int, AlertKind>> pending_;
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::AlertKind)
