#pragma once

#include "UI/Label.h"

#include <string>

class QPainter;
class QRectF;
class QSizeF;

namespace korvane {

class Image;

// A label on exactly one line that truncates its tail and yields width to its neighbours.
Label* makeSingleLineLabel(const std::string& text, const Font& font, const DynamicColor& color,
                           QWidget* parent = nullptr);

// The small upper-case caption above a title: brand mono medium 10 pt, letter-spaced 0.8.
AttributedText eyebrowAttributedString(const std::string& text, const DynamicColor& color);

// Asks assistive technology to speak `text` (high or medium priority); an empty text is not
// announced.
void postAccessibilityAnnouncement(const std::string& text, bool highPriority);

// Strokes the upload arrow (an arrow up over a base line) on a 24-unit grid scaled to the
// rectangle's width, in black with round caps and joins; `lineWidth` is in grid units.
void strokeUploadArrow(QPainter& painter, const QRectF& rect, double lineWidth);
// The upload arrow as a template image of that size.
Image uploadArrowImage(const QSizeF& size, double lineWidth);

} // namespace korvane
