#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace korvane {

// The screens of the main window. All but `profile` are rows of the sidebar's navigation, in
// this order; `profile` is reached from the account menu. The raw value is the identifier other
// code carries for a screen (menu items that switch screens, for example).
enum class SidebarItem { tobrin, library, journeys, videos, spots, upload, localPhotos, camera, profile };

// Every screen in sidebar order, which is also the order of any menu that lists them.
inline constexpr std::array<SidebarItem, 9> sidebarItemAllCases{
    SidebarItem::tobrin,      SidebarItem::library, SidebarItem::journeys,
    SidebarItem::videos,      SidebarItem::spots,   SidebarItem::upload,
    SidebarItem::localPhotos, SidebarItem::camera,  SidebarItem::profile};

std::string_view rawValue(SidebarItem item);
// Exact, case-sensitive match of a raw value; anything else names no screen.
std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view raw);
std::string_view title(SidebarItem item);
// The symbol drawn beside the title (the assistant's sidebar row draws its own glyph instead).
std::string_view symbolName(SidebarItem item);

} // namespace korvane
