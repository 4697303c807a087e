#pragma once

#include <string_view>

namespace korvane {

// Where finished log lines go. Called from many threads at once; a destination drops what it
// cannot write and never reports a failure to the logger.
class LogDestination {
public:
    virtual ~LogDestination() = default;
    // One record without its line end.
    virtual void write(std::string_view line) = 0;
};

} // namespace korvane
