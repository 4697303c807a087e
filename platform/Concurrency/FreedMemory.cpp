/*
 * Trims glibc's heap on request, and sets process-wide limits on its arenas and its mapping
 * threshold.
 */
#include "Concurrency/FreedMemory.h"

#include <algorithm>
#include <malloc.h>
#include <thread>

namespace korvane {

void releaseFreedMemory() {
    ::malloc_trim(0);
}

void limitAllocatorRetention() {
    ::mallopt(M_ARENA_MAX, int(2 * std::max(2u, std::thread::hardware_concurrency())));
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace korvane
