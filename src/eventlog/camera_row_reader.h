#pragma once
// Reads the Camera table oldest first through a read-only connection of its own, for the
// main thread. A reader of a database in WAL mode never waits for a writer, so this
// connection has no busy time-out: a read that meets a lock (a checkpoint being set up, a
// database not yet in WAL mode) fails at once and the caller tries again at its next tick.
#include <QString>
#include <QVector>

#include "core/camera_rows.h"

struct sqlite3;

namespace vc {

class CameraRowReader {
public:
    CameraRowReader() = default;
    ~CameraRowReader();
    CameraRowReader(const CameraRowReader &) = delete;
    CameraRowReader &operator=(const CameraRowReader &) = delete;

    // The oldest `limit` rows of `path`. `generation` changes whenever the writer opened the
    // file anew (a damaged one moved aside): the reader then opens it anew too.
    bool read(const QString &path, int generation, int limit, QVector<CameraRow> *rows, QString *error);

private:
    void close();
    sqlite3 *db_ = nullptr;
    int generation_ = -1;
};

}  // namespace vc
