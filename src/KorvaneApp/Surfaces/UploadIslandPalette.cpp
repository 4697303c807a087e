/*
 * Supplies the island's colours, its glyph images and the helpers for its labels. glyphImage asks
 * glyphSymbol for a symbol name first and falls back to a drawn arrow, while the spinner has no
 * image at all.
 */
#include "KorvaneApp/Surfaces/UploadIslandPalette.h"

#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "UI/SymbolImage.h"

#include <QFontMetricsF>
#include <QLabel>
#include <cmath>

namespace korvane::UploadIslandPalette {

QColor primaryText() {
    return QColor(245, 245, 247);
}
QColor secondaryText() {
    return QColor(161, 161, 166);
}
QColor tertiaryText() {
    return QColor(110, 110, 115);
}
QColor accent() {
    return QColor(168, 166, 255);
}
QColor warning() {
    return QColor(230, 181, 106);
}
QColor muted() {
    return QColor(142, 142, 147);
}
QColor track() {
    // White at 14 per cent opacity, so the bar takes its tone from what lies beneath it.
    return QColor::fromRgbF(1, 1, 1, 0.14f);
}
QColor tileBackground() {
    return QColor(28, 28, 30);
}
QColor hairline() {
    return QColor::fromRgbF(1, 1, 1, 0.06f);
}

std::optional<std::string_view> glyphSymbol(UploadPresenter::Glyph glyph) {
    using G = UploadPresenter::Glyph;
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added glyph. The names are string literals, which keeps the returned views valid for the
    // whole run.
    switch (glyph) {
    case G::check:
        return "checkmark";
    case G::alert:
        return "exclamationmark.circle";
    case G::pause:
        return "pause";
    case G::hardDrive:
        return "internaldrive";
    case G::cloudOff:
        return "icloud.slash";
    case G::wifiOff:
        return "wifi.slash";
    case G::shieldAlert:
        return "exclamationmark.shield";
    case G::key:
        return "key";
    case G::clock:
        return "clock";
    case G::mail:
        return "envelope";
    case G::arrowUp:
    case G::spinner:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Image> glyphImage(UploadPresenter::Glyph glyph) {
    // Has to come before the symbol lookup: the spinner and arrowUp both have no symbol name, and
    // the spinner would otherwise get the arrow.
    if (glyph == UploadPresenter::Glyph::spinner) {
        return std::nullopt;
    }
    if (auto symbol = glyphSymbol(glyph)) {
        return SymbolImage::named(*symbol, 12, FontWeight::semibold());
    }
    return uploadArrowImage(QSizeF(14, 14), 2.2);
}

QLabel* makeLabel(QWidget* parent, const QFont& font, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    // QLabel guesses the format by default and could render a text containing tags as rich text;
    // plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    setTextColor(*label, color);
    return label;
}

void setTextColor(QLabel& label, const QColor& color) {
    // Changes a copy and sets it back, because palette() gives read-only access. setColor without
    // a colour group covers the active, inactive and disabled states alike.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

double textWidth(const QLabel& label, const QString& text) {
    // Rounded up so that a label given this width does not fall a fraction short: 57.2 becomes 58.
    // The label is passed as the paint device so that the metrics match where it is drawn.
    return std::ceil(QFontMetricsF(label.font(), &label).horizontalAdvance(text));
}

} // namespace korvane::UploadIslandPalette
