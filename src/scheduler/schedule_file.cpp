#include "scheduler/schedule_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vc {

ScheduleFileRead readScheduleFile(const QString &path) {
    ScheduleFileRead read;
    QFile file(path);
    read.exists = file.exists();
    if (!read.exists) return read;
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.error = file.errorString();
        return read;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        read.error = QStringLiteral("not UTF-8 text");
        return read;
    }
    read.parsed = Schedule::parse(text);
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

QString keepBrokenScheduleFile(const QString &path, QString *error) {
    QString target = path + QStringLiteral(".broken");
    for (int n = 1; QFile::exists(target); ++n) target = path + QStringLiteral(".broken.%1").arg(n);
    QFile file(path);
    if (!file.rename(target)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    return target;
}

}  // namespace vc
