#include "Concurrency/FreedMemory.h"

#include <gtest/gtest.h>

// GoogleTest's own main, with the allocator as the program sets it before its threads start:
// what a suite measures of its own memory (a picture's decode, an answer held to its limit) is
// what the program would hold. With glibc's default the pages of freed large blocks stay in the
// arenas of the threads that freed them, and a peak then depends on which threads ran when: 20
// pictures decoded at once grew the process by 179 to 200 MB from one run to the next, against 82
// to 86 MB as the program allocates.
int main(int argc, char** argv) {
    korvane::limitAllocatorRetention();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
