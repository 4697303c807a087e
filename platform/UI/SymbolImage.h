#pragma once

#include "UI/Font.h"
#include "UI/Image.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Symbol images by the names the screens use ("chevron.down", "arrow.clockwise"…), drawn for
// this application as line icons on a 24-unit grid. They are templates: the view tints them.
// The weight thickens the strokes as it would a font; the point size sets the image size.
// A name without a drawing gives no image, so callers fall back as they would for any
// missing symbol.
class SymbolImage {
public:
    static std::optional<Image> named(std::string_view name, double pointSize = 13,
                                      FontWeight weight = FontWeight::regular());
    static bool exists(std::string_view name);
    static std::vector<std::string> names();
    // The side of the square image for a point size.
    static double side(double pointSize);
    // The stroke width, in grid units, for a weight.
    static double strokeWidth(FontWeight weight);
};

} // namespace korvane
