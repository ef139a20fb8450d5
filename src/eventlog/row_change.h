#pragma once
// One change to the event database on its way from the main thread to the writer thread: a
// row added to System, Camera or Sensor, or a Camera row deleted. Plain data: copied between
// threads and kept in the row journal while the database cannot take it.
#include <QString>
#include <QStringList>

#include "core/camera_rows.h"

namespace vc {

struct RowChange {
    enum class Kind : quint8 {
        System,            // values: Grade, Time, Msg, TimeCode
        Camera,            // values: Time, TimeCode, Camera, Type, File
        Sensor,            // values: Time, TimeCode, Sid, Sname, Remarks
        DeleteCamera,      // id: the rowid
        DeleteCameraLike,  // values as Camera: one row holding them (read before it was written)
        Count,
    };
    Kind kind = Kind::System;
    qint64 seq = 0;  // the order the change was asked for in this run, from 1
    qint64 id = 0;
    QStringList values;

    // The statement that applies a change of `kind`; its `?` take `values` (or `id`) in order.
    static const char *sql(Kind kind);
    // "System row", "Camera row", "Sensor row": what a failure report names.
    static const char *what(Kind kind);
    static bool isKind(int kind) { return kind >= 0 && kind < int(Kind::Count); }

    static RowChange cameraRow(const CameraRow &row);
    CameraRow asCameraRow(qint64 rowId) const;  // of a Camera or DeleteCameraLike change
};

}  // namespace vc
