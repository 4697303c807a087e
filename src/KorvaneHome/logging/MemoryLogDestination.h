#pragma once

#include "KorvaneHome/logging/LogDestination.h"

#include <mutex>
#include <string>
#include <vector>

namespace korvane {

// Keeps the lines in memory, for tests and for showing recent records.
class MemoryLogDestination final : public LogDestination {
public:
    void write(std::string_view line) override;
    std::vector<std::string> lines() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> storage_;
};

} // namespace korvane
