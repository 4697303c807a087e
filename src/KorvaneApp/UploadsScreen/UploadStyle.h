#pragma once

#include "KorvaneUploadText/UploadPresentation.h"
#include "UI/DynamicColor.h"
#include "UI/Font.h"
#include "UI/Image.h"

#include <QColor>
#include <optional>
#include <string>

namespace korvane {

// The colours, fonts and status glyphs every view of the uploads screen shares, so that none has
// literals of its own. Each colour has a light and a dark value. GUI thread only.
struct UploadStyle {
    static const DynamicColor& accent();
    static const DynamicColor& accentText();
    static const DynamicColor& warning();
    static const DynamicColor& warningText();
    static const DynamicColor& wash();
    static const DynamicColor& washStrong();
    static const DynamicColor& track();
    static const DynamicColor& cardStroke();
    static const DynamicColor& sunkenFill();
    static const DynamicColor& placeholderFill();
    static const DynamicColor& cardFill();

    static Font headlineFont();
    static Font bodyFont();
    static Font smallFont();
    static Font smallMediumFont();
    static Font smallSemiboldFont();
    static Font causeFont();
    static Font captionSemiboldFont();
    static Font captionFont();
    static Font monoFont();

    // The panel's glyph at a square size: a symbol three points smaller, or the drawn arrow.
    static std::optional<Image> glyphImage(UploadPresenter::Glyph glyph, double size);
    // A key equivalent ("Ctrl+U") as a button shows it after its title: the text in the
    // monospaced face at 11 points in `color`, 2 points in from the left, read as the text.
    static Image shortcutImage(const std::string& shortcut, const QColor& color);
};

} // namespace korvane
