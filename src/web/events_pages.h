#pragma once
// The event list of the console: /events (the page: the event browser's filters, keyset
// pages, stills as thumbnails, recordings linked to their playback), /api/events (the same
// page as JSON) and /thumb/<row>.jpg (a still's thumbnail). Viewers and admins alike. The
// log is read on pool threads, never on the web thread.
#include "web/server_context.h"
#include "web/server_route.h"

namespace vc {

void addEventsPages(WebRoutes &routes, WebContext &context);

}  // namespace vc
