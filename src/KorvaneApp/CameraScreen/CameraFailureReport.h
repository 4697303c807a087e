#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace korvane {

class ErrorReporter;

// Reports a failed camera operation to the error centre in the camera scope: the error as the
// user reads it (`cameraErrorMessage`), or `fallback` when it has no text. Returns the message.
std::string reportCameraFailure(ErrorReporter& errors, const std::exception_ptr& failure,
                                std::string_view fallback);

} // namespace korvane
