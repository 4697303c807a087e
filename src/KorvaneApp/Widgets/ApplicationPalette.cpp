/*
 * Builds a full palette for Qt's stock widgets from a single light or dark choice and registers
 * the function that builds it. Surfaces and plain text are fixed opaque values, while the accent,
 * the text on it and the links come from Brand. The values are then written to the three colour
 * groups, with muted ones put in for disabled text, fields and selections.
 */
#include "KorvaneApp/Widgets/ApplicationPalette.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Alerts.h"

namespace korvane {

QPalette applicationPalette(AppearanceName appearance) {
    const bool dark = Brand::isDark(appearance);
    // Opaque counterparts of the label colours over the window colour: menus and dialogs
    // blend nothing behind their text.
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2d) : QColor(0xf0, 0xf0, 0xf0);
    const QColor text = dark ? QColor(0xeb, 0xeb, 0xeb) : QColor(0x1f, 0x1f, 0x1f);
    const QColor secondary = dark ? QColor(0xa0, 0xa0, 0xa0) : QColor(0x6e, 0x6e, 0x6e);
    const QColor disabled = dark ? QColor(0x77, 0x77, 0x79) : QColor(0xa0, 0xa0, 0xa0);
    const QColor base = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xff, 0xff, 0xff);
    const QColor alternate = dark ? QColor(0x26, 0x26, 0x28) : QColor(0xf5, 0xf5, 0xf5);
    const QColor button = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xfa, 0xfa, 0xfa);
    // Resolved for the appearance passed in, not the one in effect, so that these match the fixed
    // colours above.
    const QColor accent = Brand::accent().resolve(appearance);
    const QColor onAccent = Brand::onAccent().resolve(appearance);
    const QColor link = Brand::accentText().resolve(appearance);

    QPalette palette;
    // Active and Inactive come out identical, so a window that loses the focus keeps its colours,
    // the selection included.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, off ? disabled : text);
        // A disabled field takes the window's colour and so blends into the dialog: 0xf0f0f0
        // instead of white in the light appearance.
        palette.setColor(group, QPalette::Base, off ? window : base);
        palette.setColor(group, QPalette::AlternateBase, alternate);
        palette.setColor(group, QPalette::Text, off ? disabled : text);
        palette.setColor(group, QPalette::PlaceholderText, off ? disabled : secondary);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, off ? disabled : text);
        palette.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
        palette.setColor(group, QPalette::ToolTipBase,
                         dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xff, 0xff, 0xff));
        // Not dimmed for Disabled, unlike WindowText, Text and ButtonText, so a tip reads the same
        // in each group.
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, off ? disabled : accent);
        palette.setColor(group, QPalette::HighlightedText, onAccent);
        palette.setColor(group, QPalette::Link, link);
        palette.setColor(group, QPalette::LinkVisited, link);
        // The bevels of the stock controls, lighter to darker.
        palette.setColor(group, QPalette::Light, dark ? QColor(0x55, 0x55, 0x57) : QColor(0xff, 0xff, 0xff));
        // The five bevel roles must keep falling in this order, or edges would look turned inside
        // out. Their red parts run 0xff, 0xe3, 0xb8, 0x9f, 0x76 in light and 0x55, 0x47, 0x33,
        // 0x1a, 0x0a in dark.
        palette.setColor(group, QPalette::Midlight,
                         dark ? QColor(0x47, 0x47, 0x49) : QColor(0xe3, 0xe3, 0xe3));
        palette.setColor(group, QPalette::Mid, dark ? QColor(0x33, 0x33, 0x35) : QColor(0xb8, 0xb8, 0xb8));
        palette.setColor(group, QPalette::Dark, dark ? QColor(0x1a, 0x1a, 0x1c) : QColor(0x9f, 0x9f, 0x9f));
        palette.setColor(group, QPalette::Shadow, dark ? QColor(0x0a, 0x0a, 0x0a) : QColor(0x76, 0x76, 0x76));
    }
    return palette;
}

void installApplicationPalette() {
    // The function is handed over rather than a finished palette, so that one can be made for
    // whichever appearance applies.
    Appearance::setPaletteMaker(applicationPalette);
    setAlertDestructiveColor(Brand::danger());
}

} // namespace korvane
