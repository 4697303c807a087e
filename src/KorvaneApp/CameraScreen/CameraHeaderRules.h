#pragma once

#include "KorvaneApp/Camera/CameraModel.h"

#include <array>
#include <optional>
#include <string_view>

namespace korvane {

// The camera header's pages: three tabs and a menu of the others. None depends on what the
// camera offers.
namespace CameraHeaderRules {

struct Page {
    std::string_view title;
    CameraRoute route;
};

// In segment order: "Live view", "Card" (the album of no particular card) and "Info".
const std::array<Page, 3>& tabs();
// In menu order: "Overview", "Shooting Settings" and "Camera Controls".
const std::array<Page, 3>& menuPages();

// The tab a route shows as selected: the album and its photos are "Card"; none (-1) for the pages
// of the menu.
int tabIndex(const CameraRoute& route);
// The route of a chosen tab or menu title; none for anything else.
std::optional<CameraRoute> tabRoute(int index);
std::optional<CameraRoute> menuRoute(std::string_view title);

// Whether a change of the selected tab slides the thumb: only from a tab that was selected, in a
// window, and with motion allowed.
bool animatesThumb(int previous, bool inWindow, bool reduceMotion);

} // namespace CameraHeaderRules

} // namespace korvane
