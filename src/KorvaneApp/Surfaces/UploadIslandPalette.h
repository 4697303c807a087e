#pragma once

#include "KorvaneUploadText/UploadPresentation.h"
#include "UI/Image.h"

#include <QColor>
#include <QFont>
#include <optional>
#include <string_view>

class QLabel;
class QWidget;

// The upload island is always dark, whatever the desktop's appearance: its own fixed colours
// and the images of its status glyphs.
namespace korvane::UploadIslandPalette {

QColor primaryText();
QColor secondaryText();
QColor tertiaryText();
QColor accent();
QColor warning();
QColor muted();
QColor track();
QColor tileBackground();
QColor hairline();

// The symbol a glyph is drawn with; none for the drawn arrow and for the spinner.
std::optional<std::string_view> glyphSymbol(UploadPresenter::Glyph glyph);
// The glyph's image: the symbol at 12 points semibold, or the drawn upload arrow (14 × 14, a
// template so that the view's tint colours it); none for a symbol there is no drawing of, and
// for the spinner.
std::optional<Image> glyphImage(UploadPresenter::Glyph glyph);

// A plain-text label of the island in a colour of this palette.
QLabel* makeLabel(QWidget* parent, const QFont& font, const QColor& color);
void setTextColor(QLabel& label, const QColor& color);
// The width a one-line text takes in the label's font, in whole points rounded up (the label cuts
// a text whose fractional width passes its frame).
double textWidth(const QLabel& label, const QString& text);

} // namespace korvane::UploadIslandPalette
