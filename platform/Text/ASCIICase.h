#pragma once

#include <string>
#include <string_view>

// Letter case of ASCII only: A–Z and a–z change into each other and every other byte stays as it
// is. Protocol text, keys, schemes, hosts, file extensions and switch words change case this way,
// whatever the process's locale (Qt sets one from the environment) would do: under a Turkish
// locale the C library lower-cases "I" to itself. Text a person reads and compares goes through
// the Unicode forms in Text.h instead.
namespace korvane::Text {

constexpr bool isASCIIUppercase(char c) noexcept {
    return c >= 'A' && c <= 'Z';
}
constexpr bool isASCIILowercase(char c) noexcept {
    return c >= 'a' && c <= 'z';
}
constexpr bool isASCIILetter(char c) noexcept {
    return isASCIIUppercase(c) || isASCIILowercase(c);
}
constexpr bool isASCIIDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr bool isASCIIAlphanumeric(char c) noexcept {
    return isASCIILetter(c) || isASCIIDigit(c);
}

constexpr char asciiLowercased(char c) noexcept {
    return isASCIIUppercase(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char asciiUppercased(char c) noexcept {
    return isASCIILowercase(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);

// True when the texts are equal once ASCII letters are compared without their case.
bool asciiCaseInsensitiveEqual(std::string_view a, std::string_view b) noexcept;

} // namespace korvane::Text
