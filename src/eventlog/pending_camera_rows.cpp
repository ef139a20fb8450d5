/*
 * Keeps the Camera changes sent to the writer but not yet written, in seq order, and lays them
 * over rows read from the database. An addition gets the id -seq, each deletion counts toward
 * deletionsWaiting, and written drops every change up to a seq. oldest also remembers the
 * provisional rows it hands out, so a later deletion by a provisional id can carry that row's
 * values.
 */
#include "eventlog/pending_camera_rows.h"

#include <algorithm>

namespace vc {
namespace {

bool sameValues(const CameraRow &a, const CameraRow &b) {
    return a.time == b.time && a.timeCode == b.timeCode && a.camera == b.camera && a.type == b.type &&
           a.file == b.file;
}

}  // namespace

void PendingCameraRows::added(qint64 seq, const CameraRow &row) {
    CameraRow provisional = row;
    provisional.id = -seq;
    changes_.append(Change{seq, false, provisional});
}

void PendingCameraRows::deleted(qint64 seq, qint64 id) {
    CameraRow row;
    // A provisional id brings the row's values along, so oldest can still find the row once it is
    // read back under its real id.
    if (id < 0) provisional(id, &row);
    row.id = id;
    changes_.append(Change{seq, true, row});
    ++deletions_;
    handedOut_.erase(id);
}

void PendingCameraRows::written(qint64 seq) {
    // Changes are kept in rising seq, so the ones up to seq form a prefix. With seqs 3, 5 and 8,
    // written(5) drops 3 and 5 and keeps 8.
    const auto done = std::find_if(changes_.begin(), changes_.end(), [seq](const Change &c) { return c.seq > seq; });
    deletions_ -= int(std::count_if(changes_.begin(), done, [](const Change &c) { return c.deletion; }));
    changes_.erase(changes_.begin(), done);
}

QVector<CameraRow> PendingCameraRows::oldest(QVector<CameraRow> rows, int limit) {
    for (const Change &c : changes_) {
        if (!c.deletion) {
            // Written after `written` was last told and already in what was read.
            const bool alreadyRead =
                std::any_of(rows.cbegin(), rows.cend(), [&](const CameraRow &r) { return r.id > 0 && sameValues(r, c.row); });
            if (!alreadyRead) rows.append(c.row);
            continue;
        }
        auto gone = std::find_if(rows.begin(), rows.end(), [&](const CameraRow &r) { return r.id == c.row.id; });
        // A provisional row written meanwhile is read back under its real id: found by its values.
        if (gone == rows.end() && c.row.id < 0)
            gone = std::find_if(rows.begin(), rows.end(), [&](const CameraRow &r) { return sameValues(r, c.row); });
        if (gone != rows.end()) rows.erase(gone);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CameraRow &a, const CameraRow &b) { return a.time < b.time; });
    // A negative limit leaves an empty list.
    if (rows.size() > limit) rows.resize(std::max(0, limit));
    for (const CameraRow &r : rows) {
        if (r.id >= 0) continue;
        handedOut_[r.id] = r;
        if (int(handedOut_.size()) > kProvisionalKept) handedOut_.erase(std::prev(handedOut_.end()));  // the oldest: most negative is newest
    }
    return rows;
}

bool PendingCameraRows::provisional(qint64 id, CameraRow *row) const {
    const auto it = handedOut_.find(id);
    if (it != handedOut_.end()) {
        *row = it->second;
        return true;
    }
    for (const Change &c : changes_)
        if (!c.deletion && c.row.id == id) {
            *row = c.row;
            return true;
        }
    return false;
}

}  // namespace vc
