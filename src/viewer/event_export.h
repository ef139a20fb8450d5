#pragma once
// Export of chosen events to a folder: their files copied (names kept; a name already there
// gets "-2", "-3" ... before its extension) and "events.csv" (or "events-2.csv" ...) with one
// line per row. File I/O: run it on a worker.
#include <QString>
#include <QStringList>

#include "viewer/event_row.h"

namespace vc {

struct ExportResult {
    int filesCopied = 0;
    int filesGone = 0;       // rows whose file was rotated away: listed, nothing copied
    QStringList failures;    // files that exist but could not be copied, with the reason
    QString csvFile;         // empty when the CSV could not be written
    int csvRows = 0;
};

// `kindNames` gives the CSV's kind column for each EventKind, in enum order.
ExportResult exportEvents(const EventRows &rows, const QString &folder, const QStringList &kindNames);

// One CSV field: quoted when it holds a separator, quote or line break. Text a spreadsheet
// would run as a formula (starting with = + - @ or a tab/CR) is led by an apostrophe.
QString csvField(const QString &value);

}  // namespace vc
