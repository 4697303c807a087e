#include "KorvaneApp/Entry/KorvaneApplication.h"
#include "KorvaneTransfer/hub/SettledRelease.h"

int main(int argc, char** argv) {
    korvane::limitAllocatorRetention();
    return korvane::KorvaneApplication::main(argc, argv);
}
