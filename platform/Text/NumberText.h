#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers as text without the C locale: Qt calls setlocale, so printf-style and iostream
// formatting would pick up the user's separators. These follow fixed rules instead.
namespace korvane::Text {

// The decimal digits of the value with the separator between groups of three, counted from the
// right, and a leading "-" for negatives: 1234567 with "," gives "1,234,567" (the en_US form).
std::string groupedInteger(std::int64_t value, std::string_view separator);

// The value rounded to the given number of decimals with "." as the decimal mark, exactly as
// printf's "%.<decimals>f" in the C locale writes it (round half to even on the exact binary
// value): 9.95 with 1 decimal gives "9.9", because 9.95 is stored a little below.
std::string fixedDecimal(double value, int decimals);

// The same with its trailing zeros and then a trailing "." removed: 2.50 gives "2.5", 2.0 gives
// "2", 12.4 with no decimals gives "12".
std::string fixedDecimalTrimmed(double value, int decimals);

// Halves go up: the floor, plus one when the remaining fraction is a half or more (2.5 gives 3,
// -2.5 gives -2).
double roundHalfUp(double value);

// One decimal with exact ties rounded up: "%.1f" meets a tie only where four times the value is
// a whole odd number (0.25, 1.25, 2.75...) and would take it to the even neighbour; there the
// tenths are rounded up instead (1.25 gives "1.3", 2.75 "2.8"). Every other value is "%.1f".
std::string oneDecimalHalfUp(double value);

} // namespace korvane::Text
