#include "KorvaneTransfer/scanning/SortLocalized.h"

#include "Text/Collator.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

// Sorts by the names `nameOf` reads. One collator per sort: a collator serves one thread at a
// time, and folder walks run on several workers at once. Each name is keyed once, rather than
// compared with the collator anew in every step of the sort of a large folder.
template <class Item, class NameOf> void sortByName(std::vector<Item>& items, NameOf nameOf) {
    if (items.size() < 2) {
        return;
    }
    const Text::Collator collator = Text::Collator::processLocale();
    std::vector<std::pair<std::string, std::size_t>> keyed;
    keyed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keyed.emplace_back(collator.sortKey(nameOf(items[i])), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (auto& [key, at] : keyed)
        sorted.push_back(std::move(items[at]));
    items = std::move(sorted);
}

} // namespace

void sortLocalized(std::vector<std::string>& names) {
    sortByName(names, [](const std::string& name) -> const std::string& { return name; });
}

void sortLocalized(std::vector<POSIX::DirectoryEntry>& entries) {
    sortByName(entries, [](const POSIX::DirectoryEntry& entry) -> const std::string& { return entry.name; });
}

} // namespace korvane
