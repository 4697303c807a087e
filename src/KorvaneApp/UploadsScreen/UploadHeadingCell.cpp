/*
 * Paints a warning symbol and a title on one line. configure() takes the title from a heading
 * entry and ignores other kinds; the accessibility label reads the same stored title when asked,
 * so it follows each change.
 */
#include "KorvaneApp/UploadsScreen/UploadHeadingCell.h"

#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Accessibility.h"

#include <QPainter>

namespace korvane {

using namespace UploadEntries;
using namespace UploadCellDrawing;

UploadHeadingCell::UploadHeadingCell() {
    setObjectName("upload-heading");
    Accessibility::setTraits(this, {.role = QAccessible::StaticText, .label = [this] { return title_; }});
}

void UploadHeadingCell::configure(const Entry& entry) {
    if (const auto* heading = std::get_if<Heading>(&entry)) {
        ++configurations_;
        title_ = heading->title;
        update();
    }
}

void UploadHeadingCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, "exclamationmark.circle", QPointF(16, height() / 2.0), 12,
               UploadStyle::warning().resolve(this));
    // Text starts at 30, clear of the symbol centred at 16, and ends 10 points before the right
    // edge.
    drawText(painter, QRectF(30, 0, width() - 40, height()), title_, UploadStyle::smallSemiboldFont(),
             Brand::textPrimary().resolve(this));
}

} // namespace korvane
