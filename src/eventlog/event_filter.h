#pragma once
// What a reader of the log shows: a date range, one camera, some kinds, a lowest grade and a text.
#include <QDateTime>
#include <QString>

#include "eventlog/event_row.h"

namespace vc {

struct EventFilter {
    QDateTime from;         // invalid: no lower bound
    QDateTime to;           // exclusive; invalid: no upper bound
    int camera = -1;        // -1: every camera. Otherwise only that camera's stills and recordings
                            // (system lines and sensor events belong to no camera)
    bool system = true;     // kinds shown
    bool stills = true;
    bool recordings = true;
    bool sensors = true;
    int minGrade = 0;       // system lines of this grade or higher; other kinds carry no grade
    QString text;           // contained (ASCII letters in any case) in a message, file name,
                            // sensor name or remark; empty: no text condition

    bool shows(EventKind kind) const;
};

}  // namespace vc
