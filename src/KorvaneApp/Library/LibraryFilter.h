#pragma once

#include "Concurrency/Async.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class NetworkService;
namespace KorvaneAPI {
struct ImageFilter;
}

// What narrows the library's grid: chosen cameras, lenses and places, a lowest rating, the
// archived switch and the search as typed. A plain value; the library model applies copies.
struct LibraryFilter {
    enum class Kind { camera, lens, rating, place, archived };

    // The query-facing form: an absent field is an argument not sent.
    struct Arguments {
        std::optional<std::vector<std::string>> cameraModel;
        std::optional<std::vector<std::string>> lensModel;
        std::optional<std::vector<std::int64_t>> rate;
        std::optional<std::vector<std::string>> city;
        std::optional<bool> archived;
        std::optional<std::string> search;

        bool operator==(const Arguments&) const = default;
    };

    std::set<std::string> cameras;
    std::set<std::string> lenses;
    std::optional<std::int64_t> minimumStars;
    std::set<std::string> places;
    bool archived = false;
    std::string search;

    bool operator==(const LibraryFilter&) const = default;

    // Whether anything is narrowed: a search of one character is not.
    bool isActive() const;
    // Two filters with equal arguments select the same photos.
    Arguments arguments() const;
    // The `filter` variable of the library page; none leaves the variable out.
    std::optional<KorvaneAPI::ImageFilter> filterInput() const;
    // The field of the kind back at its empty value.
    void clear(Kind kind);

    static std::string_view rawValue(Kind kind) noexcept;
    static std::optional<Kind> kindFromRawValue(std::string_view text) noexcept;
};

// The choices the filter bar offers, loaded from the account's equipment and places.
struct LibraryFilterOptions {
    struct Option {
        std::string value; // what goes into the filter's set
        std::string title; // what the menu shows
        std::optional<std::int64_t> count;

        bool operator==(const Option&) const = default;
    };

    std::vector<Option> cameras;
    std::vector<Option> lenses;
    std::vector<Option> places;

    bool operator==(const LibraryFilterOptions&) const = default;
};

// Blank values dropped, repeats of a value merged into its first (counts added), then the larger
// count first and equal counts by title as a file manager orders names.
std::vector<LibraryFilterOptions::Option>
mergeOptions(const std::vector<LibraryFilterOptions::Option>& options);

// The chip text of a chosen set: the first chosen option's title and " +" the number of the
// others; none when nothing is chosen.
std::optional<std::string> chipSummary(const std::set<std::string>& chosen,
                                       const std::vector<LibraryFilterOptions::Option>& options);

// The load of the options query: the equipment and the places asked at the same time; one of
// them failing leaves its lists empty, both failing fails with "Couldn't load the filters".
Async<LibraryFilterOptions> loadFilterOptions(NetworkService& network);

} // namespace korvane
