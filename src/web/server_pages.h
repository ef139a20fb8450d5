#pragma once
// The console's own pages, each group adding its routes to the table (WebConsole::addRoutes).
#include "web/server_context.h"
#include "web/server_route.h"

namespace vc {

class LoginThrottle;
class SessionStore;

// /login (the form and its POST), /logout, / (to /live), /setup-needed, /static/<name>.
void addServerRoutes(WebRoutes &routes, WebContext &context, SessionStore &sessions, LoginThrottle &throttle);
// /status: cameras, disks, the last errors, the version; /api/status the same as JSON.
void addStatusPage(WebRoutes &routes, WebContext &context);

// /users (admins): add, remove, change role or password.
void addUserPages(WebRoutes &routes, WebContext &context, SessionStore &sessions);
// /settings (admins): cameras, the weekly schedule, mail, integration.
void addSettingsPages(WebRoutes &routes, WebContext &context);
// /settings/cameras (admins): the cameras' settings, and a network camera tested and added.
void addCameraSettingsPages(WebRoutes &routes, WebContext &context);

}  // namespace vc
