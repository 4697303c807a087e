/*
 * Turns the camera's album, transfer, storage and status data into display texts, percentages and
 * ordered lists. The functions keep no state between calls and share a few helpers: one separator,
 * one plural rule, one percentage rounding and one byte format, so a change to a helper reaches
 * several texts. visibleFolders filters first and then sorts through sortFolders. selectedFolder
 * falls back on the front of the list it is given, so the order of that list decides the default
 * folder.
 */
#include "KorvaneApp/CameraScreen/CameraPresentation.h"

#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/ByteCountText.h"
#include "Text/Collator.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane::CameraPresentation {

namespace {

constexpr std::string_view separator = " \u00B7 ";

std::string plural(std::int64_t count) {
    return count == 1 ? "" : "s";
}

// The first character upper-cased, the rest as it was.
std::string upperFirst(std::string_view text) {
    // Takes a whole grapheme, not one byte, so a first letter of several bytes is not cut apart.
    // An empty text stays empty.
    const std::string_view first = Text::graphemePrefix(text, 1);
    return Text::uppercased(first) + std::string(text.substr(first.size()));
}

// `whole` must not be 0; both callers rule that out before they call. Halves round away from zero:
// 1 of 8 is 12.5 and gives 13.
std::optional<int> roundedPercent(double part, double whole) {
    return static_cast<int>(std::lround(part / whole * 100.0));
}

} // namespace

void sortFolders(std::vector<CameraAlbumDirectory>& folders) {
    // The locale is fixed, so the order does not change with the user's language.
    const auto collator = Text::Collator::forLocale("en");
    // Stable, because folders with equal names must keep the order they came in. For example 100,
    // 102, a movie reel 103 and 101 become 102, 101, 100, 103.
    std::stable_sort(folders.begin(), folders.end(), [&](const auto& a, const auto& b) {
        if (a.movieReel != b.movieReel) {
            return !a.movieReel;
        }
        return collator.compare(a.name, b.name) > 0;
    });
}

std::vector<CameraAlbumDirectory> visibleFolders(std::vector<CameraAlbumDirectory> folders,
                                                 CameraAlbumFilter filter) {
    // Only the photos filter drops folders; under any other one the movie reels stay and are
    // sorted last.
    if (filter == CameraAlbumFilter::photos) {
        std::erase_if(folders, [](const auto& folder) { return folder.movieReel; });
    }
    sortFolders(folders);
    return folders;
}

std::optional<std::string> selectedFolder(const std::optional<std::string>& wanted,
                                          const std::vector<CameraAlbumDirectory>& folders) {
    if (wanted && std::ranges::any_of(folders, [&](const auto& folder) { return folder.id == *wanted; })) {
        return wanted;
    }
    if (folders.empty()) {
        return std::nullopt;
    }
    return folders.front().id;
}

std::string emptyFolderText(CameraAlbumFilter filter, int hidden) {
    std::string text = filter == CameraAlbumFilter::photos   ? "No photos in this folder."
                       : filter == CameraAlbumFilter::movies ? "No movies in this folder."
                                                             : "Nothing in this folder.";
    if (hidden >= 1) {
        text += " (" + std::to_string(hidden) + " other file" + plural(hidden) + " on this page)";
    }
    return text;
}

std::optional<std::string> savedText(int count) {
    if (count < 1) {
        return std::nullopt;
    }
    return "Saved " + std::to_string(count) + " photo" + plural(count) + ".";
}

std::string deletedFolderText(const std::string& name, bool keptProtected) {
    return keptProtected ? "Deleted " + name + " except its protected files."
                         : "Deleted folder " + name + ".";
}

std::string byteText(std::int64_t bytes, const Text::Locale& locale) {
    return Text::localeByteCount(static_cast<double>(bytes), locale);
}

std::string storageByteText(std::int64_t bytes) {
    return Text::fixedByteCount(bytes);
}

std::string savingText(const CameraTransferState& transfer, const Text::Locale& locale) {
    // The file under way is the one after those finished, whether saved or failed: 2 completed and
    // 1 failed of 10 shows 4. When all 10 are finished the sum would be 11, so it is capped at the
    // total.
    const int shown = std::min(transfer.total, transfer.completed + transfer.failed + 1);
    std::string text = "Saving " + std::to_string(shown) + " of " + std::to_string(transfer.total);
    if (const auto& current = transfer.current) {
        text += std::string(separator) + current->name + std::string(separator);
        // Without a known size of at least one byte, only the received amount is written.
        if (current->totalBytes && *current->totalBytes >= 1) {
            text +=
                byteText(current->receivedBytes, locale) + " of " + byteText(*current->totalBytes, locale);
        } else {
            text += byteText(current->receivedBytes, locale);
        }
    }
    return text;
}

std::optional<int> currentFilePercent(const CameraTransferState& transfer) {
    const auto& current = transfer.current;
    // A missing or zero size must leave here, as it would be the divisor below.
    if (!current || !current->totalBytes || *current->totalBytes < 1) {
        return std::nullopt;
    }
    return roundedPercent(static_cast<double>(current->receivedBytes),
                          static_cast<double>(*current->totalBytes));
}

std::string portFor(bool https, const std::string& port) {
    // Both defaults are tested whatever the scheme, so switching back and forth swaps them each
    // time. The match is by text: "443" typed by hand follows the switch as well, while "8443"
    // stays.
    if (port == "8080" || port == "443") {
        return https ? "443" : "8080";
    }
    return port;
}

std::string batteryText(const std::string& level) {
    // all_of is true for an empty text, so without the first test an empty level would read "%".
    if (!level.empty() && std::ranges::all_of(level, [](char c) { return c >= '0' && c <= '9'; })) {
        return level + "%";
    }
    return upperFirst(level);
}

std::string powerZoomSummary(const CameraPowerZoomStatus& status) {
    // Every switch position other than "mz" counts as power zoom. With "mz", location "none",
    // temperature "warn" and a failing battery the result is "Manual (MZ) · Hot · Battery low".
    std::vector<std::string> parts{status.switchPosition == "mz" ? "Manual (MZ)" : "Power (PZ)"};
    if (status.location != "none") {
        parts.push_back(status.location);
    }
    if (status.temperature == "warn" || status.temperature == "stop") {
        parts.push_back("Hot");
    }
    if (!status.batteryOk) {
        parts.push_back("Battery low");
    }
    return Text::joinedNonEmpty(parts, separator);
}

std::optional<int> usedPercent(const CameraStorageSummary& storage) {
    if (!storage.maxSizeBytes || *storage.maxSizeBytes <= 0 || !storage.freeSizeBytes) {
        return std::nullopt;
    }
    const auto max = static_cast<double>(*storage.maxSizeBytes);
    // Used is the size less the free part: 64 bytes with 16 free give 48 of 64, so 75.
    return roundedPercent(max - static_cast<double>(*storage.freeSizeBytes), max);
}

std::vector<std::pair<std::string, std::vector<CameraEndpointSummary>>>
endpointGroups(const std::vector<CameraEndpointSummary>& endpoints) {
    // A vector searched by name rather than a map, since a map would sort the groups and lose the
    // order of first occurrence.
    std::vector<std::pair<std::string, std::vector<CameraEndpointSummary>>> groups;
    for (const auto& endpoint : endpoints) {
        std::string name = endpoint.path;
        // Looks for the first segment that is not empty. For "/ver100/shooting" the first pass
        // finds nothing before the slash at 0, and the second takes 1 up to 7, "ver100". A path
        // without a segment, such as "/", keeps itself as its group name.
        for (std::size_t start = 0; start <= endpoint.path.size();) {
            const std::size_t end = std::min(endpoint.path.find('/', start), endpoint.path.size());
            if (end > start) {
                name = endpoint.path.substr(start, end - start);
                break;
            }
            start = end + 1;
        }
        auto group = std::ranges::find(groups, name, &decltype(groups)::value_type::first);
        if (group == groups.end()) {
            // insert may move the groups in memory, so the iterator it returns replaces the old
            // one.
            group = groups.insert(groups.end(), {name, {}});
        }
        group->second.push_back(endpoint);
    }
    return groups;
}

std::string flickerResultText(std::optional<bool> detected, const std::optional<std::string>& frequency,
                              const std::optional<std::string>& shutterSpeed) {
    if (!detected) {
        return "No result";
    }
    if (!*detected) {
        return "No flicker";
    }
    std::string text = "Flicker ";
    if (frequency) {
        text += *frequency + " Hz";
    }
    if (frequency && shutterSpeed) {
        text += " \u2192 Tv ";
    }
    if (shutterSpeed) {
        text += *shutterSpeed;
    }
    // Removes the space left after "Flicker" when neither the frequency nor the shutter speed is
    // known.
    return std::string(Text::trimmingSpacesAndTabs(text));
}

int starRating(const std::optional<std::string>& rating) {
    if (!rating) {
        return 0;
    }
    std::string_view digits = *rating;
    // One leading sign is accepted: "+3" gives 3, while "-3" is well formed but ends as 0 below.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || negative)) {
        digits.remove_prefix(1);
    }
    // The empty test catches a lone sign, which all_of would let through to front() below.
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    // Leading zeros count for nothing; anything longer than one digit after them is out of range.
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    // "003" has become "3" and gives 3; "12" still has two digits and gives 0, as does "7", which
    // lies above 5.
    const int value = digits.size() == 1 ? digits.front() - '0' : 0;
    return !negative && value >= 1 && value <= 5 ? value : 0;
}

std::string durationText(int seconds) {
    return DisplayFormat::formatClockDuration(seconds);
}

std::optional<std::string> fileSummary(const CameraContentDetail& detail, const Text::Locale& locale) {
    // Tested up front so that the caller gets no value instead of an empty line.
    if (!detail.sizeBytes && !detail.durationSeconds && !detail.capturedAt) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    if (detail.sizeBytes) {
        parts.push_back(byteText(*detail.sizeBytes, locale));
    }
    if (detail.durationSeconds) {
        parts.push_back(durationText(*detail.durationSeconds));
    }
    if (detail.capturedAt) {
        parts.push_back(*detail.capturedAt);
    }
    return Text::joinedNonEmpty(parts, separator);
}

std::vector<std::string> fileBadges(const CameraContentDetail& detail) {
    std::vector<std::string> badges;
    // A rotation of 0 means upright and earns no badge. The order of these tests is the order of
    // the badges: 90 degrees, protected and an hdr of "pq" give "90°", "Protected", "PQ".
    if (detail.rotation && *detail.rotation != 0) {
        badges.push_back(std::to_string(*detail.rotation) + "\u00B0");
    }
    if (detail.isProtected) {
        badges.emplace_back("Protected");
    }
    if (detail.archived) {
        badges.emplace_back("Archived");
    }
    if (detail.hdr && *detail.hdr != "off") {
        badges.push_back(Text::uppercased(*detail.hdr));
    }
    return badges;
}

std::string qualityText(const std::string& value) {
    if (value == "none") {
        return "Off";
    }
    if (value == "raw") {
        return "RAW";
    }
    if (value == "craw") {
        return "C-RAW";
    }
    std::string text = value;
    // Reached only by values without a fixed wording above; "raw" would come out here as "Raw".
    // "large_fine" becomes "large fine", then "Large fine".
    std::ranges::replace(text, '_', ' ');
    return upperFirst(text);
}

} // namespace korvane::CameraPresentation
