/*
 * Caps the C library's allocator at two arenas through mallopt.
 */
#include "platform/malloc_settings.h"

#include <malloc.h>

namespace vc {

void applyMallocSettings() {
    constexpr int kArenas = 2;
    mallopt(M_ARENA_MAX, kArenas);
}

}  // namespace vc
