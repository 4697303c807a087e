#pragma once

#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <string>

namespace korvane::testing {

// Puts the process in a locale whose decimal mark is a comma and whose thousands separator is a
// full stop (de_DE), as Qt would when the user's session asks for it, and restores the former
// locale at the end. The locale is compiled at test time into a temporary folder, so the machine
// need not have it generated; `available()` is false when that could not be done.
class CommaDecimalLocale {
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool available() const { return available_; }

private:
    TemporaryDirectory folder_;
    EnvironmentVariables environment_;
    std::string former_;
    bool available_ = false;
};

} // namespace korvane::testing
