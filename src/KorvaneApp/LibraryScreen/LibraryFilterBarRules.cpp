/*
 * Decides what the filter bar shows and what its actions do, as functions of their arguments
 * without widgets. One group describes a filter: filterChipState for a chip, filterMenu for its
 * menu and clearAllHidden for the button that resets everything. The other group takes a filter by
 * const reference and returns an edited copy, so the caller's filter changes only when it applies
 * the result. Camera, lens and place are sets of strings and share their code through chosenOf and
 * optionsOf, while rating and archived are single values handled apart.
 */
#include "KorvaneApp/LibraryScreen/LibraryFilterBarRules.h"

#include "Text/Locale.h"

#include <algorithm>
#include <type_traits>

namespace korvane {

namespace {

// Returns the set of chosen values for a kind, or null for rating and archived, which have none.
// It is a template so that a const filter gives a pointer to a const set and an editable one a
// pointer that can be changed. Set gives the null return the same type as the others, which the
// deduced return type requires.
template <class Filter> auto* chosenOf(Filter& filter, LibraryFilter::Kind kind) {
    using Set =
        std::conditional_t<std::is_const_v<Filter>, const std::set<std::string>, std::set<std::string>>;
    switch (kind) {
    case LibraryFilter::Kind::camera:
        return &filter.cameras;
    case LibraryFilter::Kind::lens:
        return &filter.lenses;
    case LibraryFilter::Kind::place:
        return &filter.places;
    case LibraryFilter::Kind::rating:
    case LibraryFilter::Kind::archived:
        break;
    }
    return static_cast<Set*>(nullptr);
}

const std::vector<LibraryFilterOptions::Option>& optionsOf(const LibraryFilterOptions* options,
                                                           LibraryFilter::Kind kind) {
    // Static, so that a reference to it stays valid after the return when there are no options or
    // the kind has no list.
    static const std::vector<LibraryFilterOptions::Option> none;
    if (!options) {
        return none;
    }
    switch (kind) {
    case LibraryFilter::Kind::camera:
        return options->cameras;
    case LibraryFilter::Kind::lens:
        return options->lenses;
    case LibraryFilter::Kind::place:
        return options->places;
    case LibraryFilter::Kind::rating:
    case LibraryFilter::Kind::archived:
        break;
    }
    return none;
}

bool hasChoice(const LibraryFilter& filter, LibraryFilter::Kind kind) {
    if (kind == LibraryFilter::Kind::rating) {
        return filter.minimumStars.has_value();
    }
    if (kind == LibraryFilter::Kind::archived) {
        return filter.archived;
    }
    // The two kinds without a set have returned above, so the pointer is not null here.
    return !chosenOf(filter, kind)->empty();
}

std::string_view emptyText(LibraryFilter::Kind kind) {
    switch (kind) {
    case LibraryFilter::Kind::lens:
        return "No lenses yet";
    case LibraryFilter::Kind::place:
        return "No places yet";
    default:
        // Camera is the one kind that gets here in practice: filterMenu returns before asking for
        // this text for rating and archived.
        return "No cameras yet";
    }
}

} // namespace

std::string_view filterKindName(LibraryFilter::Kind kind) noexcept {
    switch (kind) {
    case LibraryFilter::Kind::camera:
        return "Camera";
    case LibraryFilter::Kind::lens:
        return "Lens";
    case LibraryFilter::Kind::rating:
        return "Rating";
    case LibraryFilter::Kind::place:
        return "Place";
    case LibraryFilter::Kind::archived:
        break;
    }
    return "Archived";
}

// 3 gives "3★ & up", while 5 and anything above it gives "5★", as there is nothing higher to
// include.
std::string starsTitle(std::int64_t minimum) {
    return minimum >= 5 ? std::string("5\u2605") : std::to_string(minimum) + "\u2605 & up";
}

FilterChipState filterChipState(LibraryFilter::Kind kind, const LibraryFilter& filter,
                                const LibraryFilterOptions* options) {
    FilterChipState chip;
    chip.active = hasChoice(filter, kind);
    const std::string name(filterKindName(kind));
    if (kind == LibraryFilter::Kind::rating) {
        chip.title = filter.minimumStars ? starsTitle(*filter.minimumStars) : name;
    } else if (kind == LibraryFilter::Kind::archived) {
        chip.title = name;
    } else {
        // When chipSummary has no text to give, the chip falls back to the kind's name, for
        // instance "Camera".
        chip.title = chipSummary(*chosenOf(filter, kind), optionsOf(options, kind)).value_or(name);
    }
    chip.chevron = kind != LibraryFilter::Kind::archived && !chip.active;
    // With a minimum of 4 stars the label is "Rating: 4★ & up" and the value "On"; with none they
    // are "Rating" and "Off".
    chip.accessibleLabel = chip.active ? name + ": " + chip.title : name;
    chip.accessibleValue = chip.active ? "On" : "Off";
    return chip;
}

// The search text is not looked at, in keeping with resetFacets, which leaves it alone: a search
// by itself gives nothing to clear.
bool clearAllHidden(const LibraryFilter& filter) {
    return filter.cameras.empty() && filter.lenses.empty() && filter.places.empty() && !filter.minimumStars &&
           !filter.archived;
}

// Lists a menu's rows from top to bottom: a clear row if the kind has a choice, then the star rows
// or the choices. A set kind with nothing on offer gets a line saying why, followed by any chosen
// values.
std::vector<FilterMenuItem> filterMenu(LibraryFilter::Kind kind, const LibraryFilter& filter,
                                       const LibraryFilterOptions* options, FilterOptionsStatus status,
                                       const Text::Locale& locale) {
    std::vector<FilterMenuItem> menu;
    if (kind == LibraryFilter::Kind::archived) {
        return menu;
    }
    if (hasChoice(filter, kind)) {
        FilterMenuItem clear;
        clear.role = FilterMenuItem::Role::clearKind;
        clear.title = "Clear " + std::string(filterKindName(kind));
        clear.kind = kind;
        menu.push_back(clear);
        menu.push_back(FilterMenuItem{});
    }
    if (kind == LibraryFilter::Kind::rating) {
        for (const std::int64_t stars : {5, 4, 3, 2}) {
            FilterMenuItem item;
            item.role = FilterMenuItem::Role::stars;
            item.title = starsTitle(stars);
            item.kind = kind;
            item.stars = stars;
            // Comparing the optional with a number is false while it is unset, so without a
            // minimum no row is checked; a minimum of 3 checks just the 3 row.
            item.checked = filter.minimumStars == stars;
            menu.push_back(item);
        }
        return menu;
    }
    const auto& offered = optionsOf(options, kind);
    const std::set<std::string>& chosen = *chosenOf(filter, kind);
    if (offered.empty()) {
        FilterMenuItem line;
        line.role = FilterMenuItem::Role::status;
        line.enabled = false;
        line.kind = kind;
        // A fetch under way comes before an earlier failure, so the line reads as loading during a
        // new attempt. The text for an empty list is used only when neither applies.
        line.title = status.pending || status.fetching ? "Loading\u2026"
                     : status.failed                   ? "Couldn't load the choices"
                                                       : std::string(emptyText(kind));
        menu.push_back(line);
        if (status.failed) {
            FilterMenuItem retry;
            retry.role = FilterMenuItem::Role::retry;
            retry.title = "Try Again";
            retry.kind = kind;
            menu.push_back(retry);
        }
    }
    // Copied because rows may be appended, while offered refers to the caller's options or to the
    // shared empty list.
    std::vector<LibraryFilterOptions::Option> listed = offered;
    // Chosen values no longer offered stay listed, so that they can be taken off; the set is
    // already in plain ascending order.
    for (const std::string& value : chosen) {
        if (std::none_of(offered.begin(), offered.end(),
                         [&](const auto& option) { return option.value == value; })) {
            // Nothing but the value is known here, so it doubles as the title and has no count.
            // With B offered and A and B chosen, the rows are B and then A, both checked.
            listed.push_back({value, value, std::nullopt});
        }
    }
    for (const auto& option : listed) {
        FilterMenuItem item;
        item.role = FilterMenuItem::Role::option;
        item.title = option.title;
        item.kind = kind;
        item.value = option.value;
        item.checked = chosen.contains(option.value);
        if (option.count) {
            item.count = locale.groupedInteger(*option.count);
        }
        menu.push_back(item);
    }
    return menu;
}

LibraryFilter filterWithKindCleared(const LibraryFilter& filter, LibraryFilter::Kind kind) {
    LibraryFilter edited = filter;
    edited.clear(kind);
    return edited;
}

// Star and option rows work as toggles: choosing one that is already in force takes it off.
LibraryFilter filterAfterChoosing(const LibraryFilter& filter, const FilterMenuItem& item) {
    LibraryFilter edited = filter;
    switch (item.role) {
    case FilterMenuItem::Role::clearKind:
        edited.clear(item.kind);
        break;
    case FilterMenuItem::Role::stars:
        // With a minimum of 4, choosing 4 removes the minimum and choosing 3 replaces it with 3.
        edited.minimumStars =
            filter.minimumStars == item.stars ? std::nullopt : std::optional<std::int64_t>(item.stars);
        break;
    case FilterMenuItem::Role::option:
        // erase returns how many values it removed, so 0 means the value was not chosen and has to
        // be added. The null check covers a kind without a set.
        if (auto* chosen = chosenOf(edited, item.kind); chosen && !chosen->erase(item.value)) {
            chosen->insert(item.value);
        }
        break;
    // These rows choose nothing, so the copy goes back unchanged.
    case FilterMenuItem::Role::separator:
    case FilterMenuItem::Role::status:
    case FilterMenuItem::Role::retry:
        break;
    }
    return edited;
}

LibraryFilter resetFacets(const LibraryFilter& filter) {
    // Starting from a new filter and carrying over the search resets every other field to its
    // default, including any added to LibraryFilter later.
    LibraryFilter edited;
    edited.search = filter.search;
    return edited;
}

LibraryFilter filterWithArchivedToggled(const LibraryFilter& filter) {
    LibraryFilter edited = filter;
    edited.archived = !filter.archived;
    return edited;
}

} // namespace korvane
