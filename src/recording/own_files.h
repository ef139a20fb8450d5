#pragma once
// Which files the storage manager may delete: only recordings and stills the station wrote
// itself. A row of the event database is outside input (an edited or restored Log.db); a
// row naming any other path must never make the station delete it.
#include <QString>

namespace vc {

// True for a clean absolute path ".../video/V<n>_<digits and _>.avi" (or ".mp4") or
// ".../frame/V<n>_<digits and _>.jpg".
bool isStationEventFile(const QString &path);

}  // namespace vc
