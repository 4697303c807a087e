/*
 * Hands control to KorvaneApplication and returns its result as exit code.
 */
#include "KorvaneMacApp/Entry/KorvaneApplication.h"

int main(int argc, char** argv) {
    return korvane::KorvaneApplication::main(argc, argv);
}
