#pragma once

#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <string>

namespace korvane::testing {

// Puts the process in a UTF-8 locale of the C library (such as "tr_TR"), as Qt would when the
// user's session asks for it, and restores the former locale at the end. The locale is compiled
// at test time into a temporary folder, so the machine need not have it generated; `available()`
// is false when that could not be done.
class GeneratedLocale {
public:
    explicit GeneratedLocale(const std::string& language);
    ~GeneratedLocale();
    GeneratedLocale(const GeneratedLocale&) = delete;
    GeneratedLocale& operator=(const GeneratedLocale&) = delete;

    bool available() const { return available_; }

private:
    TemporaryDirectory folder_;
    EnvironmentVariables environment_;
    std::string former_;
    bool available_ = false;
};

} // namespace korvane::testing
