#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace korvane {

// The text of any error: an UploadFailure's message as it is (empty included), else the error's
// own description when it has one, else the name of its type, else the fallback.
std::string uploadErrorMessage(const std::exception& error, std::string_view fallback);
// The same for a caught value; one that is not a std::exception gives the fallback.
std::string uploadErrorMessage(const std::exception_ptr& error, std::string_view fallback);

// Whether an error is a dropped or refused connection, which the photo half retries.
bool isConnectionError(const std::exception& error);
bool isConnectionError(const std::exception_ptr& error);

} // namespace korvane
