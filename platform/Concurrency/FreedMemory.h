#pragma once

namespace korvane {

// The allocator's free pages, kept in its arenas after the copies of a large queue were freed,
// handed back to the system. It may block for a while over a large heap, so it belongs on a
// worker. The one place the program asks for it: the hub once it has settled after a review or
// a batch, and the photo queue after it has written out a large queue.
void releaseFreedMemory();

// Set once by the program before its threads start. glibc gives each thread that allocates an
// arena of its own up to a limit, and keeps what it frees there; past the limit, threads share an
// arena and queue on its lock. The limit is twice the processors: the workers (one a processor)
// and as many again for the main thread, the strands and the stretches of a large list worked on
// side by side. Four arenas held the resident size closer to what is in use, but a review of
// 100,000 files, which makes its tasks, reads their capture times and merges its items on many
// threads at once, then took 0.57 s instead of 0.40, most of the difference spent waiting for
// an arena's lock; a batch of 5,000 small photos is left about 3 MB larger. And a block of 128 KB
// or more always gets a mapping of its own, so freeing it hands it back: by default the bar rises
// to the largest such block freed so far, and a large add's lists of one entry per file (the
// tasks, their ids, the items) then go into the arenas, where each one freed leaves a hole that
// its successor, a little larger, does not fit.
void limitAllocatorRetention();

} // namespace korvane
