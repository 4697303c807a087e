/*
 * Draws a row of the list that folds others: an arrow, a title and, if there is one, a second text
 * after it. `configure()` keeps a copy of the toggle and asks for a repaint, and `paintEvent()`
 * works from that copy alone.
 */
#include "KorvaneApp/UploadsScreen/UploadToggleCell.h"

#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/SystemColor.h"

#include <QFontMetrics>
#include <QPainter>

namespace korvane {

using namespace UploadEntries;
using namespace UploadCellDrawing;

// An entry of another kind is ignored and the row keeps what it showed.
void UploadToggleCell::configure(const Entry& entry) {
    if (const auto* toggle = std::get_if<Toggle>(&entry)) {
        ++configurations_;
        toggle_ = *toggle;
        setAccessibleName(qs(toggle->title));
        update();
    }
}

void UploadToggleCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = toggle_.level == 1 ? 30 : 10;
    drawDisclosure(painter, QPointF(left + 7, height() / 2.0), toggle_.expanded,
                   SystemColor::secondaryLabel().resolve(this));
    const Font font = Brand::font(13, FontWeight::medium());
    const double titleWidth = QFontMetrics(qfontOf(font)).horizontalAdvance(qs(toggle_.title)) + 1;
    drawText(painter, QRectF(left + 22, 0, titleWidth, height()), toggle_.title, font,
             Brand::textPrimary().resolve(this));
    if (!toggle_.sub.empty()) {
        // The 40 is the 30 pixels around arrow and title plus 10 at the right edge: with a width
        // of 400, `left` 10 and a title of 100, the text runs from 140 to 390.
        drawText(painter, QRectF(left + 22 + titleWidth + 8, 0, width() - titleWidth - left - 40, height()),
                 toggle_.sub, UploadStyle::smallFont(), Brand::textSecondary().resolve(this));
    }
}

} // namespace korvane
