#pragma once

#include "Concurrency/Async.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The text the selection bar shows after photos were added to a journey.
std::string addResultMessage(std::string_view journeyName, std::int64_t requested, std::int64_t failed);

// A name safe to save in a folder: the last path component, "/" and ":" made "-", trimmed, no
// leading dots; "Photo" when nothing is left.
std::string sanitizedFileName(std::string_view name);
// The sanitised name, or the first of "base 2.ext", "base 3.ext", … whose lower-cased form is not
// in `taken` (lower-cased names).
std::string uniqueFileName(std::string_view name, const std::set<std::string>& taken);

struct DownloadItem {
    std::string fileName;
    std::string url;
};
struct DownloadOutcome {
    std::vector<std::string> saved;  // paths of the saved files, in item order
    std::vector<std::string> failed; // names of the items that were not saved, in item order
    bool operator==(const DownloadOutcome&) const = default;
};

// Downloads the originals one after another into the folder, never replacing a file that is
// there (listed at the start or made since); stops before the next item when cancelled.
Async<DownloadOutcome> downloadOriginals(std::vector<DownloadItem> items, std::string folder);

} // namespace korvane
