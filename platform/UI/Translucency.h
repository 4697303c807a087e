#pragma once

#include <optional>

namespace korvane {

// Whether a window with a transparent background shows what is behind it. On X11 that takes a
// compositing manager: without one the transparent pixels of a window come out black, so a
// rounded panel is drawn square and opaque instead. Wayland and the other platforms always
// blend.
struct Translucency {
    static bool windowsBlend();
    // Answers `windowsBlend` with the given value instead of asking the display; none asks again.
    static void overrideWindowsBlend(std::optional<bool> blend);
};

} // namespace korvane
