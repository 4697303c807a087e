#pragma once

#include "testing/ChildProcess.h"

#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// The helper program started as a second real process.
class HelperProcess : public ChildProcess {
public:
    explicit HelperProcess(std::vector<std::string> arguments)
        : ChildProcess(KORVANE_HOME_HELPER, std::move(arguments)) {}
};

} // namespace korvane::testing
