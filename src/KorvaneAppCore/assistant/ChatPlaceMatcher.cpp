/*
 * Prepares place names for comparison and compares the prepared forms; matches does no trimming or
 * folding itself, so pass it normalized texts.
 */
#include "KorvaneAppCore/assistant/ChatPlaceMatcher.h"

#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

namespace korvane::ChatPlaceMatcher {

std::string normalized(std::string_view text) {
    return Text::foldedCaseAndWidth(trimWhiteSpaceAndNewlines(text));
}

bool matches(std::string_view normalisedA, std::string_view normalisedB) {
    return Text::canonicallyEqual(normalisedA, normalisedB);
}

} // namespace korvane::ChatPlaceMatcher
