#pragma once
// A device request that a signal interrupted is asked again, not reported as failed.
#include <cerrno>
#include <sys/ioctl.h>

namespace vc {

inline int ioctlRetrying(int fd, unsigned long request, void *arg) {
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

}  // namespace vc
