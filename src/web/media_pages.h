#pragma once
// The console's pictures: live cameras and recordings (WebConsole::addRoutes adds them).
#include "web/server_context.h"
#include "web/server_route.h"

namespace vc {

// /live (the grid), /live/<n> (one camera large), /live/<n>.mjpg (its MJPEG stream),
// /live/<n>.jpg (its next picture, for grids larger than a browser's connections allow),
// /api/cameras (each camera's title and state as JSON), POST /api/cameras/<n>/arm and
// /api/cameras/<n>/record with on=1|0 (admins; the window's own toggles).
void addLivePages(WebRoutes &routes, WebContext &context);

// /play/<row> (a recording in a <video>, a seek field, the download link), /media/<row>.mp4?t=
// (fragmented MP4 from the key frame at or before t seconds), /media/<row>/original (the file
// as recorded, to download). <row> is a row of the Camera table; only files inside the log
// folder are served.
void addPlaybackPages(WebRoutes &routes, WebContext &context);

// Playbacks that may run at once; one more is answered 503.
inline constexpr int kMaxPlaybacks = 8;

}  // namespace vc
