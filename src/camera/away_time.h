#pragma once
// How long a camera has been away, as the tile and the log show it: "45 s", "2 min 5 s",
// "3 h 20 min".
#include <QString>

namespace vc {

QString awayText(qint64 ms);

}  // namespace vc
