#include "KorvaneApp/Kit/FocusRing.h"

#include "KorvaneApp/Kit/Brand.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace korvane {

void paintFocusRing(QPainter& painter, const QWidget& control, const QPainterPath& path) {
    if (!control.hasFocus() || !control.window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        return;
    }
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Brand::accent().withAlpha(0.5).resolve(&control), 3));
    painter.drawPath(path);
}

} // namespace korvane
