#pragma once
// The words of an alarm mail: which camera fired and when. The outbox files carry their
// alarm in their names ("V3_050712_143015.jpg" for a still, ".avi" for a recording, with
// "_1", "_2" ... when a name was taken), so the mail reads it back from there; the time is
// written in the station's locale, the camera by number and title.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vc {

struct AlarmOfFile {
    int camera = -1;
    QDateTime time;
};
// The camera and time a file name of an alarm names; nothing for any other name.
std::optional<AlarmOfFile> alarmOfFile(const QString &name);

// An alarm's time as the locale writes a short date and a time with seconds.
QString alarmTimeText(const QDateTime &time, const QLocale &locale);

struct AlarmMailWords {
    QString subject;  // "mail_subject_motion"
    QString body;     // "mail_body_motion"
    QString notice;   // "mail_body_notice"
    QString camera;   // "mail_alarm_camera", followed by the number
};
struct MailText {
    QString subject;
    QString body;  // lines end with "\n"
};
// The subject names the earliest alarm among the files (and how many others the mail
// carries); the body lists each file with its alarm. Files of no alarm add nothing.
MailText alarmMailText(const QStringList &names, const AlarmMailWords &words,
                       const std::function<QString(int camera)> &titleOf, const QLocale &locale);

}  // namespace vc
