#include "viewer/event_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vc {
namespace {

// A name in `folder` not taken yet, from `name`.
QString freeName(const QDir &folder, const QString &name) {
    if (!folder.exists(name)) return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = base + u'-' + QString::number(n) + suffix;
        if (!folder.exists(candidate)) return candidate;
    }
}

}  // namespace

QString csvField(const QString &value) {
    QString text = value;
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front())) text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return text;
}

ExportResult exportEvents(const EventRows &rows, const QString &folderPath, const QStringList &kindNames) {
    ExportResult result;
    QDir folder(folderPath);
    if (!folder.exists() && !QDir().mkpath(folderPath)) {
        result.failures << folderPath;
        return result;
    }
    QStringList lines{QStringLiteral("Time,Kind,Camera or sensor,Grade,Message,File,Exported as")};
    QHash<QString, QString> copiedAs;  // a file chosen twice is copied once
    for (const EventRow &row : rows) {
        QString exportedAs;
        if (row.hasFile()) {
            if (copiedAs.contains(row.file)) {
                exportedAs = copiedAs.value(row.file);
            } else if (!QFileInfo::exists(row.file)) {
                ++result.filesGone;
            } else {
                const QString name = freeName(folder, QFileInfo(row.file).fileName());
                QFile source(row.file);
                if (source.copy(folder.filePath(name))) {
                    ++result.filesCopied;
                    exportedAs = name;
                    copiedAs.insert(row.file, name);
                } else {
                    result.failures << row.file + QStringLiteral(": ") + source.errorString();
                }
            }
        }
        const QString message = row.kind == EventKind::Sensor ? row.text + QStringLiteral(": ") + row.remark : row.text;
        const int kind = int(row.kind);
        QStringList fields{row.time.left(19), kind < kindNames.size() ? kindNames[kind] : QString(), row.source,
                           row.kind == EventKind::System ? QString::number(row.grade) : QString(), message, row.file,
                           exportedAs};
        for (QString &field : fields) field = csvField(field);
        lines << fields.join(u',');
        ++result.csvRows;
    }
    const QString csvName = freeName(folder, QStringLiteral("events.csv"));
    QSaveFile csv(folder.filePath(csvName));
    if (csv.open(QIODevice::WriteOnly)) {
        csv.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        if (csv.commit()) result.csvFile = folder.filePath(csvName);
    }
    if (result.csvFile.isEmpty()) {
        result.failures << folder.filePath(csvName);
        result.csvRows = 0;
    }
    return result;
}

}  // namespace vc
