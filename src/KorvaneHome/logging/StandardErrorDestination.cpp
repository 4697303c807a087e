/*
 * Joins line and line end in one buffer first, and repeats the write only when a signal
 * interrupted it.
 */
#include "KorvaneHome/logging/StandardErrorDestination.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace korvane {

void StandardErrorDestination::write(std::string_view line) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line).push_back('\n');
    while (::write(STDERR_FILENO, bytes.data(), bytes.size()) < 0 && errno == EINTR) {
    }
}

} // namespace korvane
