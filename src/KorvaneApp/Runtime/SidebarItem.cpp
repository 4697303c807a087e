/*
 * Keeps the fixed texts of each sidebar item in one compile-time table, which the accessors index
 * by enumeration value and the raw-value lookup scans.
 */
#include "KorvaneApp/Runtime/SidebarItem.h"

namespace korvane {

namespace {

struct ItemFacts {
    // The views point at string literals, so those handed out by the accessors stay valid for the
    // whole program.
    std::string_view rawValue;
    std::string_view title;
    std::string_view symbolName;
};

// Indexed by the enumeration's value, which follows sidebarItemAllCases.
constexpr std::array<ItemFacts, sidebarItemAllCases.size()> facts{{
    {"tobrin", "Tobrin", "sparkles"},
    {"library", "Library", "photo.on.rectangle"},
    {"journeys", "Journeys", "book.closed"},
    {"videos", "Videos", "film"},
    {"spots", "Spots", "mappin.and.ellipse"},
    {"upload", "Upload", "arrow.up.circle"},
    {"local-photos", "Local Photos", "folder"},
    {"camera", "Camera", "camera"},
    {"profile", "Profile", "person.crop.circle"},
}};

// Evaluated at compile time: reordering the enumeration without its list stops the build. The
// table's rows are not compared, so they must be moved along by hand.
constexpr bool factsFollowAllCases() {
    for (std::size_t i = 0; i < sidebarItemAllCases.size(); ++i) {
        if (static_cast<std::size_t>(sidebarItemAllCases[i]) != i) {
            return false;
        }
    }
    return true;
}
static_assert(factsFollowAllCases(), "the facts table is indexed by the enumeration's value");

const ItemFacts& factsOf(SidebarItem item) {
    return facts[static_cast<std::size_t>(item)];
}

} // namespace

std::string_view rawValue(SidebarItem item) {
    return factsOf(item).rawValue;
}

std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view raw) {
    for (auto item : sidebarItemAllCases) {
        // The match is exact, case included: "local-photos" finds its item, while the title "Local
        // Photos" finds none.
        if (factsOf(item).rawValue == raw) {
            return item;
        }
    }
    return std::nullopt;
}

std::string_view title(SidebarItem item) {
    return factsOf(item).title;
}

std::string_view symbolName(SidebarItem item) {
    return factsOf(item).symbolName;
}

} // namespace korvane
