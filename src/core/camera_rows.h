#pragma once
// The index of recordings and stills: the Camera table, read oldest first by the storage
// manager when it must free space.
#include <QString>
#include <QVector>

namespace vc {

struct CameraRow {
    qint64 id = 0;
    QString time;
    QString timeCode;
    QString camera;
    QString type;  // "P" still frame, "M" recording
    QString file;
};

class CameraRowIndex {
public:
    virtual ~CameraRowIndex() = default;
    virtual QVector<CameraRow> oldestCameraRows(int limit) const = 0;
    virtual bool deleteCameraRow(qint64 id) = 0;
};

}  // namespace vc
