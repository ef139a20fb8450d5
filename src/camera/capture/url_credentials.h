#pragma once
// Camera URLs carry passwords ("rtsp://user:password@host/", "...?user=admin&pwd=..."). Any
// text that may quote one (FFmpeg's messages, error texts) passes through here before it
// reaches the log.
#include <QString>

namespace vc {

// `text` with the user information of every URL in it removed ("rtsp://host/") and the
// values of query parameters that name a user, password, key or token replaced by "***".
QString withoutCredentials(const QString &text);

}  // namespace vc
