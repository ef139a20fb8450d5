/*
 * Holds the schedule as an ordered list of rows and converts it to and from its text form. store
 * and indexOf keep at most one row per code through a linear search. parse builds a fresh row list
 * from file text and rejects any line that has no '=', whose code fails scheduleCodeProblem, or
 * that repeats an earlier code.
 */
#include "scheduler/schedule.h"

#include <QSet>

#include "settings/value_list.h"

namespace vc {

int Schedule::indexOf(const QString &code) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].code == code) return i;
    return -1;
}

// Only the description of an existing row changes; its position and its code stay as they were.
int Schedule::store(const ScheduleRow &row) {
    const int i = indexOf(row.code);
    if (i >= 0) {
        rows_[i].description = row.description;
        return i;
    }
    rows_.append(row);
    return int(rows_.size()) - 1;
}

void Schedule::removeAt(int i) {
    if (i >= 0 && i < rows_.size()) rows_.removeAt(i);
}

QString Schedule::text() const {
    QString out;
    // Every row ends in CR LF, so an empty list gives an empty string.
    for (const ScheduleRow &row : rows_) out += row.code + u'=' + row.description + QStringLiteral("\r\n");
    return out;
}

Schedule::Parsed Schedule::parse(const QString &text) {
    Parsed parsed;
    QSet<QString> codes;
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty()) continue;
        const auto problem = [&](const QString &why) {
            // Line numbers count every line from 1, blank lines included, so they point at the
            // file's own line.
            parsed.problems << QStringLiteral("line %1: %2").arg(i + 1).arg(why);
        };
        if (!line.contains(u'=')) {
            problem(QStringLiteral("no \"=\""));
            continue;
        }
        const ScheduleRow row{ValueList::nameOf(line), ValueList::valueOf(line)};
        if (const QString why = scheduleCodeProblem(row.code); !why.isEmpty()) {
            problem(why);
            continue;
        }
        // A set, not a look through the rows: a file of a hundred thousand lines stays quick.
        if (codes.contains(row.code)) {
            problem(QStringLiteral("the code of an earlier line"));
            continue;
        }
        codes.insert(row.code);
        parsed.rows.append(row);
    }
    return parsed;
}

}  // namespace vc
