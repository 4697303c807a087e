#include "KorvaneTransfer/scanning/SortLocalized.h"

#include "Text/Collator.h"

#include <algorithm>

namespace korvane {

void sortLocalized(std::vector<std::string>& names) {
    if (names.size() < 2) {
        return;
    }
    // One collator per sort: a collator serves one thread at a time, and folder walks run on
    // several workers at once.
    const Text::Collator collator = Text::Collator::processLocale();
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return collator.ordersBefore(a, b); });
}

} // namespace korvane
