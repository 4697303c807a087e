#include "KorvaneTransfer/scanning/SortLocalized.h"

#include "Concurrency/OnThreads.h"
#include "Text/Collator.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

namespace {

// Folders of fewer names than this are sorted on the caller's thread alone.
constexpr std::size_t namesPerThread = 8192;
constexpr std::size_t mostThreads = 16;

// Sorts by the names `nameOf` reads. One collator per thread: a collator serves one thread at a
// time, and folder walks run on several workers at once. Each name is keyed once, rather than
// compared with the collator anew in every step of the sort of a large folder; a large folder's
// names are keyed and sorted in stretches side by side, and the sorted stretches merged. Each
// stretch's keys lie in one buffer of its own: a key made apart for each name queued the
// stretches on the allocator's lock.
template <class Item, class NameOf> void sortByName(std::vector<Item>& items, NameOf nameOf) {
    if (items.size() < 2) {
        return;
    }
    using Keyed = std::pair<std::string_view, std::size_t>;
    const auto byKey = [](const Keyed& a, const Keyed& b) { return a.first < b.first; };
    const std::size_t count = items.size();
    const std::size_t parts = stretchCount(count, namesPerThread, mostThreads);
    const std::size_t length = stretchLength(count, parts);
    std::vector<Keyed> keyed(count);
    std::vector<std::string> keys(parts);
    onStretches(count, parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
        const Text::Collator collator = Text::Collator::processLocale();
        // Where each key ends in the stretch's buffer; viewed once the buffer no longer grows.
        std::vector<std::size_t> ends;
        ends.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            collator.appendSortKey(nameOf(items[i]), keys[part]);
            ends.push_back(keys[part].size());
        }
        const std::string_view buffer = keys[part];
        for (std::size_t i = begin, from = 0; i < end; ++i) {
            keyed[i] = {buffer.substr(from, ends[i - begin] - from), i};
            from = ends[i - begin];
        }
        std::stable_sort(keyed.begin() + std::ptrdiff_t(begin), keyed.begin() + std::ptrdiff_t(end), byKey);
    });
    // Neighbouring stretches merged pairwise: a merge puts the earlier stretch's equal names
    // first, so names that compare equal keep their order.
    for (std::size_t width = length; width < count; width *= 2) {
        for (std::size_t begin = 0; begin + width < count; begin += 2 * width) {
            std::inplace_merge(keyed.begin() + std::ptrdiff_t(begin),
                               keyed.begin() + std::ptrdiff_t(begin + width),
                               keyed.begin() + std::ptrdiff_t(std::min(count, begin + 2 * width)), byKey);
        }
    }
    std::vector<Item> sorted;
    sorted.reserve(count);
    for (auto& [key, at] : keyed) {
        sorted.push_back(std::move(items[at]));
    }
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
