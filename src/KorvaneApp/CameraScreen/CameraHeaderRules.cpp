/*
 * Holds the header's fixed tab and menu tables and converts between positions, titles and routes.
 * tabIndex and tabRoute are two halves of one mapping: the numbers the switch returns must follow
 * the order of tabs(), or a route would light up a different segment from the one that leads to
 * it.
 */
#include "KorvaneApp/CameraScreen/CameraHeaderRules.h"

namespace korvane::CameraHeaderRules {

const std::array<Page, 3>& tabs() {
    static const std::array<Page, 3> pages{{
        {"Live view", CameraRoute::live()},
        {"Card", CameraRoute::album({})},
        {"Info", CameraRoute::info()},
    }};
    return pages;
}

const std::array<Page, 3>& menuPages() {
    static const std::array<Page, 3> pages{{
        {"Overview", CameraRoute::home()},
        {"Shooting Settings", CameraRoute::settings()},
        {"Camera Controls", CameraRoute::controls()},
    }};
    return pages;
}

int tabIndex(const CameraRoute& route) {
    switch (route.page) {
    case CameraRoute::Page::live:
        return 0;
    case CameraRoute::Page::album:
    case CameraRoute::Page::photo:
        return 1;
    case CameraRoute::Page::info:
        return 2;
    case CameraRoute::Page::home:
    case CameraRoute::Page::settings:
    case CameraRoute::Page::controls:
        break;
    }
    return -1;
}

std::optional<CameraRoute> tabRoute(int index) {
    // Accepts 0 to 2; the -1 that tabIndex gives for a menu page comes back as none.
    if (index < 0 || index >= static_cast<int>(tabs().size())) {
        return std::nullopt;
    }
    return tabs()[static_cast<std::size_t>(index)].route;
}

std::optional<CameraRoute> menuRoute(std::string_view title) {
    // Compares whole titles, case included: "Card" is a tab and so finds nothing here.
    for (const auto& page : menuPages()) {
        if (page.title == title) {
            return page.route;
        }
    }
    return std::nullopt;
}

bool animatesThumb(int previous, bool inWindow, bool reduceMotion) {
    return previous >= 0 && inWindow && !reduceMotion;
}

} // namespace korvane::CameraHeaderRules
