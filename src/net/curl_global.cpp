/*
 * Ties libcurl's global initialisation and cleanup to one non-copyable object's lifetime.
 */
#include "net/curl_global.h"

#include <curl/curl.h>

namespace vc {

CurlGlobal::CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }

CurlGlobal::~CurlGlobal() { curl_global_cleanup(); }

}  // namespace vc
