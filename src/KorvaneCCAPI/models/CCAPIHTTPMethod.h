#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// The method of a camera request; its raw value is what goes on the request line, into the
// Digest answer and into the log.
enum class CCAPIHTTPMethod { get, post, put, delete_ };

// "GET", "POST", "PUT" or "DELETE".
std::string_view rawValue(CCAPIHTTPMethod method) noexcept;
// Exactly one of the four upper-case texts; none for any other.
std::optional<CCAPIHTTPMethod> httpMethodFromRawValue(std::string_view text) noexcept;

} // namespace korvane
