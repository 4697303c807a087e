#pragma once

#include "testing/GeneratedLocale.h"

namespace korvane::testing {

// Puts the process in a locale whose decimal mark is a comma and whose thousands separator is a
// full stop (de_DE), and restores the former locale at the end; `available()` is false when it
// could not be made.
class CommaDecimalLocale {
public:
    CommaDecimalLocale();

    bool available() const { return available_; }

private:
    GeneratedLocale locale_{"de_DE"};
    bool available_ = false;
};

} // namespace korvane::testing
