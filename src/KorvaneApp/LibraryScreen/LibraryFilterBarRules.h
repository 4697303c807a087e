#pragma once

#include "KorvaneApp/Library/LibraryFilter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
}

// What the library's filter bar shows and what its menus do, as plain values: the bar's widgets
// only draw these and hand the resulting filter to the model.

// The chips in bar order.
inline constexpr LibraryFilter::Kind libraryFilterKinds[] = {
    LibraryFilter::Kind::camera, LibraryFilter::Kind::lens, LibraryFilter::Kind::rating,
    LibraryFilter::Kind::place, LibraryFilter::Kind::archived};

// "Camera", "Lens", "Rating", "Place", "Archived".
std::string_view filterKindName(LibraryFilter::Kind kind) noexcept;
// "5★" for 5 and more, else n and "★ & up".
std::string starsTitle(std::int64_t minimum);

struct FilterChipState {
    std::string title;
    bool active = false;
    bool chevron = true;
    std::string accessibleLabel; // "Camera", or "Camera: A +1" when active
    std::string accessibleValue; // "Off" / "On"
    bool operator==(const FilterChipState&) const = default;
};

// `options` is none while the choices have not loaded.
FilterChipState filterChipState(LibraryFilter::Kind kind, const LibraryFilter& filter,
                                const LibraryFilterOptions* options);
// No facet chosen and not archived; the search does not count.
bool clearAllHidden(const LibraryFilter& filter);

// The state of the choices' query as the menus report it.
struct FilterOptionsStatus {
    bool pending = false;
    bool fetching = false;
    bool failed = false;
};

struct FilterMenuItem {
    enum class Role { clearKind, separator, stars, option, status, retry };
    Role role = Role::separator;
    std::string title;
    std::optional<std::string> count; // the option's count in the locale's digits
    bool checked = false;
    bool enabled = true;
    LibraryFilter::Kind kind = LibraryFilter::Kind::camera;
    std::string value;      // an option's value
    std::int64_t stars = 0; // a rating item's minimum
    bool operator==(const FilterMenuItem&) const = default;
};

// The menu a chip opens (none for the archived chip, which toggles): a clear item and a
// separator when the kind has a choice, then the star items or the options (a status line and
// "Try Again" while they are not there), chosen values that are no longer offered at the end.
std::vector<FilterMenuItem> filterMenu(LibraryFilter::Kind kind, const LibraryFilter& filter,
                                       const LibraryFilterOptions* options, FilterOptionsStatus status,
                                       const Text::Locale& locale);
// The filter after choosing the item (unchanged for a status, retry or separator).
LibraryFilter filterAfterChoosing(const LibraryFilter& filter, const FilterMenuItem& item);
// Facets and the archived switch cleared, the search kept.
LibraryFilter resetFacets(const LibraryFilter& filter);
LibraryFilter filterWithArchivedToggled(const LibraryFilter& filter);
LibraryFilter filterWithKindCleared(const LibraryFilter& filter, LibraryFilter::Kind kind);

} // namespace korvane
