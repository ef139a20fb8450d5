#pragma once
// The row journal: changes the event database could not take in time, kept in a file beside
// it ("Log.db.pending") in the order they were asked for, and replayed from its start once the
// database takes rows again; a journal left by a crash is replayed at the next start.
//
// Each record is its length, a checksum and the change, so a record cut short by a crash or
// damaged on the disk is found: the records before it are replayed and the file is kept
// aside, never replayed twice nor overwritten. A crash between a replayed stretch's commit
// and the journal's removal replays that stretch once more: rows are doubled, never lost.
//
// Used by the writer thread alone.
#include <QString>
#include <QVector>

#include "eventlog/row_change.h"

namespace vc {

class RowJournal {
public:
    // `runId` marks this run's records: changes of earlier runs come back with seq 0.
    RowJournal(const QString &path, quint64 runId);

    const QString &path() const { return path_; }
    // At the start: a journal left by a crash whose end cannot be read is copied aside as
    // "<path>.damaged-<date>" and cut back to the records that read well, so that new records
    // join it cleanly. The copy's name, or empty when nothing was damaged.
    QString recover();
    // Records not yet replayed.
    bool hasRows() const;
    // Adds `changes` at the end.
    bool append(const QVector<RowChange> &changes, QString *error);

    struct Stretch {
        QVector<RowChange> changes;
        qint64 end = 0;        // where the next stretch starts
        bool damaged = false;  // a record after these cannot be read
    };
    // Up to `most` records from the replay position.
    Stretch read(int most) const;
    // The records up to `end` are in the database: the file goes once all of it is.
    void replayed(qint64 end);
    // Moves the file aside as "<path>.damaged-<date>" and starts afresh; the new name, or
    // empty when it could not be moved.
    QString keepAside();

private:
    const QString path_;
    const quint64 runId_;
    qint64 replayFrom_ = 0;
};

}  // namespace vc
