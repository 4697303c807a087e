/*
 * Counts the locale as available only if localeconv really reports a comma as decimal mark.
 */
#include "testing/CommaDecimalLocale.h"

#include <clocale>
#include <cstring>

namespace korvane::testing {

CommaDecimalLocale::CommaDecimalLocale()
    : available_(locale_.available() && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {}

} // namespace korvane::testing
