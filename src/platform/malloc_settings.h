#pragma once
// How the C library's allocator serves the station's threads, set once at the start of each
// station program before any thread exists.

namespace vc {

// Every block of 128 KB or more gets a mapping of its own, returned to the system when it is
// freed. glibc otherwise raises that limit each time such a block is freed (up to 32 MB),
// after which the picture buffers of the capture threads' decoders and encoders are cut from
// per-thread arenas that keep freed space resident: 16 H.264 cameras then peak 8 to 9 MB
// higher (docs/PERFORMANCE.md). The buffers are pooled, so the extra mappings are rare.
void applyMallocSettings();

}  // namespace vc
