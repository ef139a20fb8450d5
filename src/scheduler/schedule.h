#pragma once
// The schedule's entries in list order, and their file form: one "code=description" line
// per entry, CR LF line ends, no header (schedule.dat in the profile folder).
#include <QList>
#include <QString>
#include <QStringList>

#include "scheduler/schedule_entry.h"

namespace vc {

class Schedule {
public:
    Schedule() = default;
    // Rows of distinct codes, as parse gives them.
    explicit Schedule(QList<ScheduleRow> rows) : rows_(std::move(rows)) {}

    const QList<ScheduleRow> &rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const ScheduleRow &at(int i) const { return rows_[i]; }
    int indexOf(const QString &code) const;

    // An entry with the row's code takes its description (no second row with one code);
    // otherwise the row is appended. Returns the row's index.
    int store(const ScheduleRow &row);
    void removeAt(int i);

    // The file form of the whole list.
    QString text() const;

    // What a file's text gives: the entries it holds, in order, and a line of explanation
    // for each line that is not one ("line 3: unknown task "200""). Empty lines are skipped.
    struct Parsed {
        QList<ScheduleRow> rows;
        QStringList problems;
    };
    static Parsed parse(const QString &text);

private:
    QList<ScheduleRow> rows_;
};

}  // namespace vc
