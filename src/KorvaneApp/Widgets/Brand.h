#pragma once

#include "UI/DynamicColor.h"
#include "UI/Font.h"

#include <QIcon>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The brand typefaces and palette every screen draws with. Fonts fall back to the system's
// faces when the brand files are missing; colours are light/dark pairs resolved by whatever
// draws them.
struct Brand {
    // The application's icon, the brand mark: the desktop theme's "korvane" where the desktop
    // entries installed one, else the mark drawn from the application's own artwork.
    static QIcon applicationIcon();

    // Registers the font files of the application's "fonts" resource folder, once per
    // process; a missing or unreadable folder is silently skipped.
    static void registerFonts();
    // Registers the .ttf files of one folder, in listing order; false when the folder cannot
    // be listed.
    static bool registerFonts(const std::string& folder);

    static std::string fontName(FontWeight weight);
    static std::string monoFontName(FontWeight weight);
    static Font font(double size, FontWeight weight);
    static Font monoFont(double size, FontWeight weight);
    static Font textStyleFont(TextStyle style, std::optional<FontWeight> weight = std::nullopt);
    static Font tabularFont(double size, FontWeight weight);

    static DynamicColor dynamicColor(std::uint32_t light, std::uint32_t dark);
    static bool isDark(AppearanceName appearance);

    static const DynamicColor& accent();
    static const DynamicColor& accentText();
    static const DynamicColor& onAccent();
    static const DynamicColor& danger();
    static const DynamicColor& warning();
    static const DynamicColor& highlight();
    static const DynamicColor& background();
    static const DynamicColor& surface();
    static const DynamicColor& surfaceMuted();
    static const DynamicColor& border();
    static const DynamicColor& textPrimary();
    static const DynamicColor& textSecondary();
    static const DynamicColor& glyph();
    static const DynamicColor& stage();
    static const DynamicColor& assistantAccent();
    static const DynamicColor& assistantAccentText();
    static const DynamicColor& assistantOnAccent();
    static const DynamicColor& assistantText();
    static const DynamicColor& assistantTextSecondary();
    static const DynamicColor& assistantTextTertiary();
    static const DynamicColor& assistantBackground();
    static const DynamicColor& assistantFill();
    static const DynamicColor& assistantSurface();
    static const DynamicColor& assistantBorder();
    static const DynamicColor& assistantBorderStrong();

    // The controls' names for the same pairs: ink is the primary text, inkSecondary the
    // secondary text, controlFill the muted surface, controlBorder the border and accentInk
    // the accent text.
    static const DynamicColor& ink();
    static const DynamicColor& inkSecondary();
    static const DynamicColor& controlFill();
    static const DynamicColor& controlBorder();
    static const DynamicColor& accentInk();
};

} // namespace korvane
