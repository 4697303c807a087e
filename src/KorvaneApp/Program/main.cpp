/*
 * Limits allocator retention before the application starts, whose result becomes the exit status.
 */
#include "Concurrency/FreedMemory.h"
#include "KorvaneApp/Entry/KorvaneApplication.h"

int main(int argc, char** argv) {
    korvane::limitAllocatorRetention();
    return korvane::KorvaneApplication::main(argc, argv);
}
