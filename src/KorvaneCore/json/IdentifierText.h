#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Identifiers the service hands out (device sign-in sessions, login approvals) and texts it caps,
// handled by Unicode character rather than by byte.
namespace korvane::IdentifierText {

// True when the text is not empty and every character is a letter, mark or digit of any script
// (general categories L, M, N), "-" or "_". Ill-formed UTF-8 never passes.
bool isSafeIdentifier(std::string_view text);

// Letters, marks, digits, "-" and "_" stay; every other character becomes its UTF-8 bytes as "%XX"
// (upper-case hexadecimal). Ill-formed UTF-8 cannot be encoded and comes back unchanged.
std::string percentEncoded(std::string_view text);

// Only the ASCII letters, the digits and -_.!~*'() stay, the set a URI component may carry as is
// in every scheme; every other character becomes its UTF-8 bytes as "%XX". Ill-formed UTF-8
// comes back unchanged.
std::string uriComponentEncoded(std::string_view text);

// The first `count` user-perceived characters (grapheme clusters), never cutting inside one.
std::string prefixCharacters(std::string_view text, std::size_t count);

} // namespace korvane::IdentifierText
