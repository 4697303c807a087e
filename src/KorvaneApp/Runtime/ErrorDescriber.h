#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// Turns an error into the text a notice shows: the error's own words when it has some, the
// fallback when it has none. The application's is describeError; tests may pass their own.
using ErrorDescriber = std::function<std::string(const std::exception_ptr& error, std::string_view fallback)>;

} // namespace korvane
