#include "platform/malloc_settings.h"

#include <malloc.h>

namespace vc {

void applyMallocSettings() {
    constexpr int kOwnMappingFrom = 128 * 1024;  // glibc's starting value, kept fixed
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
}

}  // namespace vc
