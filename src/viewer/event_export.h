#pragma once
// Export of chosen events to a folder: their files copied (names kept; a name already there
// gets "-2", "-3" ... before its extension) and "events.csv" (or "events-2.csv" ...) with one
// line per row. Nothing half-written is left under a final name: each file is copied to a
// hidden temporary name and renamed when complete (a failed copy's part is removed), and the
// CSV is written the same way. File I/O: run it on a worker.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <system_error>

#include "eventlog/event_row.h"

namespace vc {

enum class CopyProblem { Missing, Permission, DiskFull, Other };

struct CopyFailure {
    QString file;
    CopyProblem problem = CopyProblem::Other;
    QString detail;  // the system's words, for the Other case
};

struct ExportResult {
    QString folder;
    int filesToCopy = 0;  // the different files of the rows
    int filesCopied = 0;
    QList<CopyFailure> failures;  // every file not copied, in the rows' order
    QString csvFile;     // empty when the CSV was not written
    QString csvProblem;  // why it was not
    int csvRows = 0;
    bool stopped = false;  // asked to stop before the end: no CSV
};

// Told on the exporting thread after each file: how many of how many are done. Returning
// false stops the export after that file.
using ExportProgress = std::function<bool(int done, int total)>;
// Copies `from` to `to` (a new file); an error when it could not. The real one is copyFileBytes.
using FileCopier = std::function<std::error_code(const QString &from, const QString &to)>;

std::error_code copyFileBytes(const QString &from, const QString &to);
CopyProblem copyProblemOf(const std::error_code &error);

// `kindNames` gives the CSV's kind column for each EventKind, in enum order.
ExportResult exportEvents(const EventRows &rows, const QString &folder, const QStringList &kindNames,
                          const ExportProgress &progress = {}, const FileCopier &copy = copyFileBytes);

// One CSV field: quoted when it holds a separator, quote or line break. Text a spreadsheet
// would run as a formula (starting with = + - @ or a tab/CR) is led by an apostrophe.
QString csvField(const QString &value);

}  // namespace vc

Q_DECLARE_METATYPE(vc::ExportResult)
