#pragma once
// The Camera table as its readers must see it while some of its changes still wait for the
// writer thread: the rows read from the database, less the rows deleted meanwhile, plus the
// rows added meanwhile. A row not yet written carries a provisional id (below zero) until it
// is; deleting it by that id deletes the row holding its values.
//
// Main thread. The changes are noted in the order they go to the writer and forgotten once
// the writer has written them (`written`).
#include <QVector>
#include <map>

#include "core/camera_rows.h"

namespace vc {

class PendingCameraRows {
public:
    static constexpr int kProvisionalKept = 4096;  // provisional rows remembered for a deletion

    void added(qint64 seq, const CameraRow &row);
    void deleted(qint64 seq, qint64 id);
    // Changes up to `seq` are in the database.
    void written(qint64 seq);
    // How many deletions wait: a reader asks the database for that many rows more.
    int deletionsWaiting() const { return deletions_; }
    // `read`: the oldest rows of the database (oldest first), read after `written` was last
    // called. The oldest `limit` rows once the waiting changes are applied.
    QVector<CameraRow> oldest(QVector<CameraRow> read, int limit);
    // The values of provisional row `id` as `oldest` handed it out; false when unknown.
    bool provisional(qint64 id, CameraRow *row) const;

private:
    struct Change {
        qint64 seq;
        bool deletion;
        CameraRow row;  // added: its values with id -seq; deleted: the id (and values when provisional)
    };
    QVector<Change> changes_;
    int deletions_ = 0;
    std::map<qint64, CameraRow> handedOut_;  // provisional id → row, newest kept
};

}  // namespace vc
