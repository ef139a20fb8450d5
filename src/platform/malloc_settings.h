#pragma once
// How the C library's allocator serves the station's threads, set once at the start of each
// station program before any thread exists.

namespace vc {

// At most two malloc arenas, one per core of the machines the station is sized for, instead
// of glibc's one per thread up to eight per core. Each capture thread's decoder and encoder
// free and allocate picture-sized blocks; in an arena of its own each thread keeps its freed
// space resident, and 16 H.264 cameras peak 6 to 7 MB higher, the 4 x 4 grid 7 MB
// (docs/PERFORMANCE.md). Sharing two arenas cost no measurable CPU in alternating runs. A
// fixed mmap threshold saves as much for H.264 but maps and unmaps every tile picture of the
// grid, a third more CPU there.
void applyMallocSettings();

}  // namespace vc
