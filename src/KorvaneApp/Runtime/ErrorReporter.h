#pragma once

#include "KorvaneApp/Runtime/ErrorCenterScope.h"

#include <exception>
#include <string>

namespace korvane {

// The one way a failure becomes a notice the user sees: the application's error centre. Main
// actor only. The centre itself drops cancellations, redacts and trims the message, and keeps
// one notice per scope and message.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(std::exception_ptr error, std::string message, ErrorCenterScope scope) = 0;
};

} // namespace korvane
