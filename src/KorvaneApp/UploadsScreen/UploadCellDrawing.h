#pragma once

#include "KorvaneUploadText/UploadRowStatus.h"
#include "UI/DynamicColor.h"
#include "UI/Font.h"

#include <QColor>
#include <QPainter>
#include <QString>
#include <string>

namespace korvane {

// What the upload list's cells share to draw themselves: for the cells and the list only, not for
// the rest of the screen.
namespace UploadCellDrawing {

QString qs(const std::string& text);

// Rows repaint up to ten times a second while uploads tick: the Qt fonts and the rendered symbols
// they draw are made once and kept.
const QFont& qfontOf(const Font& font);

void drawText(QPainter& painter, const QRectF& rect, const std::string& text, const Font& font,
              const QColor& color, Qt::TextElideMode elide = Qt::ElideRight,
              int flags = Qt::AlignLeft | Qt::AlignVCenter);

const char* symbolOf(UploadPresenter::RowIcon icon);

const DynamicColor& textTone(UploadPresenter::StatusTone tone);
const DynamicColor& symbolTone(UploadPresenter::StatusTone tone);

void drawSymbol(QPainter& painter, const char* name, const QPointF& centre, double size, const QColor& tint,
                FontWeight weight = FontWeight::semibold());

void drawDisclosure(QPainter& painter, const QPointF& centre, bool expanded, const QColor& color);

} // namespace UploadCellDrawing

} // namespace korvane
