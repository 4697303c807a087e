#pragma once

#include <string_view>

namespace korvane::UploadPresenter {

// The key equivalents of the upload commands, as Linux menus show them.
namespace Shortcuts {
inline constexpr std::string_view addFiles = "Ctrl+O";
inline constexpr std::string_view addFolder = "Ctrl+Shift+O"; // also "Choose Card…"
inline constexpr std::string_view start = "Ctrl+U";
inline constexpr std::string_view pauseResume = "Ctrl+Alt+P";
inline constexpr std::string_view retry = "Ctrl+Alt+R";
inline constexpr std::string_view search = "Ctrl+F"; // the list's search field
inline constexpr std::string_view quit = "Ctrl+Q";
} // namespace Shortcuts

// The texts of the application's upload menu.
namespace MenuTitles {
inline constexpr std::string_view menu = "Upload";
inline constexpr std::string_view addFiles = "Add Files\u2026";
inline constexpr std::string_view addFolder = "Add Folder\u2026";
inline constexpr std::string_view start = "Start Upload";
inline constexpr std::string_view pause = "Pause";
inline constexpr std::string_view retry = "Retry";
inline constexpr std::string_view clearHistory = "Clear History\u2026";
} // namespace MenuTitles

} // namespace korvane::UploadPresenter
