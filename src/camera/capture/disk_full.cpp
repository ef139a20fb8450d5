/*
 * Classifies an errno or negative FFmpeg error code as a full drive or quota.
 */
#include "camera/capture/disk_full.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace vc {

bool isDiskFullError(int code) {
    const int number = code < 0 ? AVUNERROR(code) : code;
    return number == ENOSPC || number == EDQUOT;
}

}  // namespace vc
