/*
 * Exports chosen rows. Each distinct file is collected once in row order, the folder is made if
 * needed, and every file is copied under a free name through a part file, with progress reported
 * after each. A CSV is then written with one line per row, including rows without a file. Its
 * "Exported as" column names the copy, or is empty when there was none. Copy errors are sorted
 * into a few problem kinds, and a stop request ends the export before the CSV.
 */
#include "viewer/event_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <filesystem>

namespace vc {
namespace {

// A name in `folder` not taken yet, from `name`.
QString freeName(const QDir &folder, const QString &name) {
    // Example: if "clip.mp4" is taken, this tries "clip-2.mp4", then "clip-3.mp4", and so on.
    // Because completeBaseName keeps all but the last suffix, "a.tar.gz" becomes "a.tar-2.gz".
    if (!folder.exists(name)) return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = base + u'-' + QString::number(n) + suffix;
        if (!folder.exists(candidate)) return candidate;
    }
}

// QFile::encodeName yields the bytes Qt would use for this name, so std::filesystem opens the same
// path.
std::filesystem::path pathOf(const QString &file) { return std::filesystem::path(QFile::encodeName(file).toStdString()); }

// Copies `from` into `folder` as `name` by way of a hidden part file; nothing under `name`
// until the copy is complete.
std::error_code copyInto(const FileCopier &copy, const QString &from, const QDir &folder, const QString &name) {
    // The part file sits in the target folder, so the final step is a rename within one directory.
    const QString part = folder.filePath(u'.' + name + QStringLiteral(".part"));
    std::error_code error = copy(from, part);
    // The rename runs only after a successful copy, and its own result replaces `error`.
    if (!error) std::filesystem::rename(pathOf(part), pathOf(folder.filePath(name)), error);
    // The part file is removed whether the copy or the rename failed.
    if (error) QFile::remove(part);
    return error;
}

QStringList csvLine(const EventRow &row, const QStringList &kindNames, const QString &exportedAs) {
    // Sensor rows join text and remark, matching the list model's Message column.
    const QString message = row.kind == EventKind::Sensor ? row.text + QStringLiteral(": ") + row.remark : row.text;
    const int kind = int(row.kind);
    // Time is cut to whole seconds. Kind is blank when kindNames has no entry for it, and Grade is
    // filled only for System rows.
    QStringList fields{row.time.left(19), kind < kindNames.size() ? kindNames[kind] : QString(), row.source,
                       row.kind == EventKind::System ? QString::number(row.grade) : QString(), message, row.file,
                       exportedAs};
    for (QString &field : fields) field = csvField(field);
    return fields;
}

}  // namespace

std::error_code copyFileBytes(const QString &from, const QString &to) {
    std::error_code error;
    std::filesystem::copy_file(pathOf(from), pathOf(to), std::filesystem::copy_options::overwrite_existing, error);
    return error;
}

CopyProblem copyProblemOf(const std::error_code &error) {
    // Comparing with std::errc matches by generic condition, so system-specific codes that map to
    // it count too.
    if (error == std::errc::no_such_file_or_directory) return CopyProblem::Missing;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        return CopyProblem::Permission;
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large) return CopyProblem::DiskFull;
    return CopyProblem::Other;
}

QString csvField(const QString &value) {
    QString text = value;
    // The apostrophe goes in before quoting. Example: "=1,2" becomes "'=1,2", which then holds a
    // comma and is written as "\"'=1,2\"".
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front())) text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return text;
}

ExportResult exportEvents(const EventRows &rows, const QString &folderPath, const QStringList &kindNames,
                          const ExportProgress &progress, const FileCopier &copy) {
    ExportResult result;
    const QDir folder(folderPath);
    result.folder = folder.absolutePath();
    QStringList files;  // each file once (a file chosen twice is copied once), in the rows' order
    QSet<QString> listed;
    for (const EventRow &row : rows) {
        if (!row.hasFile() || listed.contains(row.file)) continue;
        listed.insert(row.file);
        files << row.file;
    }
    result.filesToCopy = int(files.size());
    // When the folder cannot be made, every file is reported as a Permission failure and no CSV is
    // attempted.
    if (!folder.exists() && !QDir().mkpath(folderPath)) {
        result.csvProblem = QStringLiteral("the folder cannot be made");
        for (const QString &file : files) result.failures << CopyFailure{file, CopyProblem::Permission, {}};
        return result;
    }
    QHash<QString, QString> copiedAs;
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        // Each name is picked just before its copy, so names taken by earlier copies in this
        // export are avoided.
        const QString name = freeName(folder, QFileInfo(file).fileName());
        const std::error_code error = copyInto(copy, file, folder, name);
        if (error) {
            result.failures << CopyFailure{file, copyProblemOf(error), QString::fromLocal8Bit(error.message())};
        } else {
            ++result.filesCopied;
            copiedAs.insert(file, name);
        }
        // A false return counts only while files remain; after the last file the CSV is still
        // written.
        if (progress && !progress(i + 1, int(files.size())) && i + 1 < files.size()) {
            result.stopped = true;
            return result;
        }
    }
    QStringList lines{QStringLiteral("Time,Kind,Camera or sensor,Grade,Message,File,Exported as")};
    // copiedAs gives an empty "Exported as" for rows without a file and for failed copies.
    for (const EventRow &row : rows) lines << csvLine(row, kindNames, copiedAs.value(row.file)).join(u',');
    // QSaveFile writes beside the final name and renames when all is written.
    const QString csvName = freeName(folder, QStringLiteral("events.csv"));
    QSaveFile csv(folder.filePath(csvName));
    if (csv.open(QIODevice::WriteOnly)) {
        // Lines end in CRLF, including after the last one, and the whole text is encoded as UTF-8.
        csv.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        if (csv.commit()) {
            result.csvFile = folder.filePath(csvName);
            result.csvRows = int(rows.size());
        }
    }
    // Covers both a failed open and a failed commit; the final name is kept in the message.
    if (result.csvFile.isEmpty()) result.csvProblem = folder.filePath(csvName) + QStringLiteral(": ") + csv.errorString();
    return result;
}

}  // namespace vc
