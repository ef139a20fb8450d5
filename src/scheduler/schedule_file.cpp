/*
 * Reads schedule.dat into a parsed schedule along with the reason it is unusable, and writes a
 * schedule's text back. readScheduleFile goes through the size-capped stored-file reader and text
 * decoding, and it parses only text that binaryTextProblem accepts.
 */
#include "scheduler/schedule_file.h"

#include <QSaveFile>

#include "settings/stored_file.h"
#include "settings/text_encoding.h"

namespace vc {

QString ScheduleFileRead::problemText() const {
    if (!error.isEmpty()) return error;
    // A file of many bad lines gives a log line of a few.
    constexpr int kShown = 3;
    QString text = parsed.problems.mid(0, kShown).join(QStringLiteral("; "));
    // With five problems this gives the first three joined by "; ", followed by "; 2 more".
    if (parsed.problems.size() > kShown) text += QStringLiteral("; %1 more").arg(parsed.problems.size() - kShown);
    return text;
}

ScheduleFileRead readScheduleFile(const QString &path) {
    ScheduleFileRead read;
    const StoredFile file = readStoredFile(path, kSettingsFileMaxBytes);
    // exists is set even when the file cannot be read, so load still treats the file as present
    // and reports it.
    read.exists = file.exists;
    if (!file.readable()) {
        read.error = file.problem;
        return read;
    }
    const QString text = decodeStoredText(file.bytes);
    read.error = binaryTextProblem(text);
    if (read.error.isEmpty()) read.parsed = Schedule::parse(text);
    return read;
}

bool writeScheduleFile(const QString &path, const QString &text, QString *error) {
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace vc
