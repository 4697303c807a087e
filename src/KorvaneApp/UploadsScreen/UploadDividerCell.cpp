/*
 * Paints a one-point line across the middle of its row, 10 points short of each edge, in the
 * separator colour resolved at paint time; the row is no accessibility element.
 */
#include "KorvaneApp/UploadsScreen/UploadDividerCell.h"

#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QPainter>

namespace korvane {

using namespace UploadEntries;
using namespace UploadCellDrawing;

UploadDividerCell::UploadDividerCell() {
    setObjectName("upload-divider");
    Accessibility::setElement(this, false);
}

void UploadDividerCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(10, height() / 2.0, width() - 20, 1), SystemColor::separator().resolve(this));
}

} // namespace korvane
