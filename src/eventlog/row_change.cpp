/*
 * Maps each kind of change to the SQL statement the writer runs and to the name a failure report
 * gives it, and turns a Camera row into a change's values list and back. The values follow the
 * column order of each statement's placeholders.
 */
#include "eventlog/row_change.h"

namespace vc {

const char *RowChange::sql(Kind kind) {
    switch (kind) {
    case Kind::System:
        return "INSERT INTO System (Grade, Time, Msg, TimeCode) VALUES (?, ?, ?, ?)";
    case Kind::Camera:
        return "INSERT INTO Camera (Time, TimeCode, Camera, Type, File) VALUES (?, ?, ?, ?, ?)";
    case Kind::Sensor:
        return "INSERT INTO Sensor (Time, TimeCode, Sid, Sname, Remarks) VALUES (?, ?, ?, ?, ?)";
    case Kind::DeleteCamera:
        return "DELETE FROM Camera WHERE rowid = ?";
    case Kind::DeleteCameraLike:
        // IS compares NULL columns too; one row only, as the caller read one.
        return "DELETE FROM Camera WHERE rowid = (SELECT rowid FROM Camera WHERE Time IS ? AND TimeCode IS ? "
               "AND Camera IS ? AND Type IS ? AND File IS ? ORDER BY rowid LIMIT 1)";
    case Kind::Count:
        break;
    }
    // Count, and any value outside the switch, gets an empty statement.
    return "";
}

const char *RowChange::what(Kind kind) {
    switch (kind) {
    case Kind::System:
        return "System row";
    case Kind::Sensor:
        return "Sensor row";
    // Camera, DeleteCamera and DeleteCameraLike all land here, as do Count and any value outside
    // the enum.
    default:
        return "Camera row";
    }
}

RowChange RowChange::cameraRow(const CameraRow &row) {
    return RowChange{Kind::Camera, 0, 0, {row.time, row.timeCode, row.camera, row.type, row.file}};
}

CameraRow RowChange::asCameraRow(qint64 rowId) const {
    // A values list shorter than five gives empty strings for the missing columns instead of
    // reading past its end.
    const auto at = [this](int i) { return i < values.size() ? values[i] : QString(); };
    return CameraRow{rowId, at(0), at(1), at(2), at(3), at(4)};
}

}  // namespace vc
