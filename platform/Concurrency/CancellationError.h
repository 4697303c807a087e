#pragma once

#include "Base/Error.h"

#include <exception>

namespace korvane {

// Thrown where cooperative cancellation ends a piece of work: a cancelled sleep, a cancelled
// socket read, an explicit check. It is never shown to the user nor logged as a failure.
class CancellationError : public Error {
public:
    CancellationError()
        : Error("cancelled") {}
};

// True when the error is a CancellationError (however it was wrapped by std::exception_ptr).
bool isCancellation(const std::exception_ptr& error) noexcept;

} // namespace korvane
