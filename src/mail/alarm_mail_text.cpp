/*
 * Builds the subject and body of an alarm mail from outbox file names. alarmOfFile parses the
 * camera and the time out of each name, and alarmTimeText writes the time for a locale.
 * alarmMailText sorts the parsed files by time and then camera, names the earliest in the subject
 * with a count of the other distinct alarms, and lists every parsed file in the body. Names that
 * do not parse appear in neither.
 */
#include "mail/alarm_mail_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace vc {

std::optional<AlarmOfFile> alarmOfFile(const QString &name) {
    static const QRegularExpression re(
        QStringLiteral("^V(\\d{1,2})_(\\d{6}_\\d{6})(_\\d+)?\\.(jpg|avi)$"));
    const auto m = re.match(name);
    if (!m.hasMatch()) return std::nullopt;
    const int camera = m.captured(1).toInt();
    // Two-digit years are this century's, as the names are written.
    QDateTime time = QDateTime::fromString(QStringLiteral("20") + m.captured(2), QStringLiteral("yyyyMMdd_HHmmss"));
    // Only cameras 0 to 15 pass; an impossible date such as month 13 makes the time invalid and
    // rejects the name.
    if (camera > 15 || !time.isValid()) return std::nullopt;
    return AlarmOfFile{camera, time};
}

QString alarmTimeText(const QDateTime &time, const QLocale &locale) {
    // The long time format is the one with seconds; its time zone name says nothing here.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return locale.toString(time.date(), QLocale::ShortFormat) + u' ' + locale.toString(time.time(), timeFormat);
}

MailText alarmMailText(const QStringList &names, const AlarmMailWords &words,
                       const std::function<QString(int camera)> &titleOf, const QLocale &locale) {
    auto cameraText = [&](int camera) {
        const QString title = titleOf ? titleOf(camera) : QString();
        // Without titleOf, or with an empty title, only the word and the number appear; otherwise
        // the title follows in parentheses.
        return words.camera + QString::number(camera) + (title.isEmpty() ? QString() : QStringLiteral(" (") + title + u')');
    };
    struct Line {
        AlarmOfFile alarm;
        QString name;
    };
    QVector<Line> lines;
    for (const QString &name : names)
        if (const auto alarm = alarmOfFile(name)) lines.append({*alarm, name});
    MailText out{words.subject, words.body + u'\n'};
    if (!lines.isEmpty()) {
        auto earlier = [](const Line &a, const Line &b) {
            return a.alarm.time != b.alarm.time ? a.alarm.time < b.alarm.time : a.alarm.camera < b.alarm.camera;
        };
        // A stable sort keeps the given order among files of the same camera and second.
        std::stable_sort(lines.begin(), lines.end(), earlier);
        const AlarmOfFile &first = lines.first().alarm;
        out.subject += QStringLiteral(", ") + cameraText(first.camera) + QStringLiteral(", ") +
                       alarmTimeText(first.time, locale);
        // A still and the recording of one alarm are one alarm.
        int others = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const AlarmOfFile &a = lines[i].alarm, &b = lines[i - 1].alarm;
            // Counts the changes between sorted neighbours, so a jpg and an avi of one alarm plus
            // another camera's still give "(+1)".
            others += a.camera != b.camera || a.time != b.time;
        }
        if (others > 0) out.subject += QStringLiteral(" (+%1)").arg(others);
        out.body += u'\n';
        for (const Line &l : lines)
            out.body += cameraText(l.alarm.camera) + QStringLiteral(", ") + alarmTimeText(l.alarm.time, locale) +
                        QStringLiteral(": ") + l.name + u'\n';
        out.body += u'\n';
    }
    out.body += words.notice + u'\n';
    return out;
}

}  // namespace vc
