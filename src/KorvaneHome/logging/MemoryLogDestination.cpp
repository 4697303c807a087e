/*
 * Appends a copy of each line to one vector and returns snapshots of it, both under the mutex.
 */
#include "KorvaneHome/logging/MemoryLogDestination.h"

namespace korvane {

void MemoryLogDestination::write(std::string_view line) {
    std::string copy(line);
    std::lock_guard guard(lock_);
    storage_.push_back(std::move(copy));
}

std::vector<std::string> MemoryLogDestination::lines() const {
    std::lock_guard guard(lock_);
    return storage_;
}

} // namespace korvane
