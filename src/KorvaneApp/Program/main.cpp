#include "KorvaneApp/Entry/KorvaneApplication.h"

#include <malloc.h>

int main(int argc, char** argv) {
    // Pictures are decoded and uploads hashed on many threads; glibc's default of an arena per
    // thread keeps freed memory of each around, so two arenas hold the peak to what is in use.
    ::mallopt(M_ARENA_MAX, 2);
    return korvane::KorvaneApplication::main(argc, argv);
}
