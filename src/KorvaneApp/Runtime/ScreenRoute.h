/*
 * Pairs an item's id with its kind; the factories set both together, and screen() derives the
 * sidebar entry from the kind alone.
 */
#pragma once

#include "KorvaneApp/Runtime/SidebarItem.h"

#include <string>

namespace korvane {

// One item a screen should show once it is on screen, and the screen that shows it.
struct ScreenRoute {
    enum class Kind { photo, journey, video, spot };

    Kind kind = Kind::photo;
    std::string id;

    static ScreenRoute photo(std::string id) { return {Kind::photo, std::move(id)}; }
    static ScreenRoute journey(std::string id) { return {Kind::journey, std::move(id)}; }
    static ScreenRoute video(std::string id) { return {Kind::video, std::move(id)}; }
    static ScreenRoute spot(std::string id) { return {Kind::spot, std::move(id)}; }

    SidebarItem screen() const {
        switch (kind) {
        case Kind::photo:
            return SidebarItem::library;
        case Kind::journey:
            return SidebarItem::journeys;
        case Kind::video:
            return SidebarItem::videos;
        case Kind::spot:
            return SidebarItem::spots;
        }
        // Reached only when kind holds a value outside the enumeration, for example through a
        // cast.
        return SidebarItem::library;
    }

    // Kind and id must both match, so a photo and a video sharing an id are different routes.
    bool operator==(const ScreenRoute&) const = default;
};

} // namespace korvane
