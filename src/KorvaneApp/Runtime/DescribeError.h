#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace korvane {

// The most user-perceived characters (grapheme clusters) a message shown to the user keeps.
inline constexpr std::size_t errorMessageLimit = 1000;

// The one-line text of any error for the user: the service's words for it when there are some
// (sessionErrorText), else the error's own description, else the fallback; always stripped of
// secrets and cut to errorMessageLimit characters. Never fails.
std::string describeError(const std::exception_ptr& error, std::string_view fallback);

// Masks secrets in a text: the token after "authorization: bearer", the value after a token or
// password key followed by ":" or "=", and the values of secret keys written as quoted JSON keys
// ({"password":"x"} becomes {"password":"[REDACTED]"}).
std::string redactSecrets(std::string_view text);

// The text's first `limit` user-perceived characters.
std::string cutToCharacters(std::string_view text, std::size_t limit);

} // namespace korvane
