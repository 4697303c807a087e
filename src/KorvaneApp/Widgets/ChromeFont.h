#pragma once

#include "UI/Font.h"

namespace korvane {

// The four page fonts, each made once on first use.
struct ChromeFont {
    static const Font& title();         // 26 pt medium: page titles
    static const Font& body();          // 13 pt regular: subtitles and body text
    static const Font& caption();       // 12 pt regular: small secondary texts
    static const Font& captionMedium(); // 12 pt medium: text links
};

} // namespace korvane
