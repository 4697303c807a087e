#pragma once

#include "UI/DynamicColor.h"

namespace korvane {

// The platform's semantic colours that the screens name beside the brand palette: label
// colours by emphasis, the separator, control backgrounds and the accent. Each follows the
// light and dark appearance like any dynamic colour.
struct SystemColor {
    static const DynamicColor& label();
    static const DynamicColor& secondaryLabel();
    static const DynamicColor& tertiaryLabel();
    static const DynamicColor& quaternaryLabel();
    static const DynamicColor& separator();
    // The faint fill of an empty area waiting for content.
    static const DynamicColor& tertiaryFill();
    static const DynamicColor& quaternaryFill();
    static const DynamicColor& controlBackground();
    static const DynamicColor& controlAccent();
    static const DynamicColor& orange();
};

} // namespace korvane
