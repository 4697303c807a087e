#pragma once

#include "KorvaneHome/logging/LogDestination.h"

namespace korvane {

// Writes each line with its line end to standard error in a single write, so that lines of
// several threads never mix.
class StandardErrorDestination final : public LogDestination {
public:
    void write(std::string_view line) override;
};

} // namespace korvane
