/*
 * Paints a rounded card with an optional fill and an optional solid or dashed border, and builds
 * the rounded outlines used for clipping. The setters store a value and ask for a repaint.
 * Painting reads the values back through the virtual getters, so a subclass that overrides a
 * getter changes what is drawn without touching the stored fields.
 */
#include "KorvaneApp/Widgets/SurfaceView.h"

#include "UI/SystemColor.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace korvane {

QPainterPath roundedRectPath(const QRectF& rect, double radius, RoundedCorners corners) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    // The radius as far as the rectangle has room for it. For a rectangle 100 by 20 with radius 14
    // it is 10, so the strip that squares the bottom corners covers the lower 10 points.
    const double side = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (corners == RoundedCorners::all || side <= 0) {
        return path;
    }
    // The bottom corners' quarters filled back in.
    QPainterPath square;
    square.addRect(QRectF(rect.left(), rect.bottom() - side, rect.width(), side));
    return path.united(square);
}

SurfaceView::SurfaceView(QWidget* parent)
    : QWidget(parent)
    , fillColor_(SystemColor::controlBackground())
    , strokeColor_(SystemColor::separator()) {}

void SurfaceView::setFillColor(std::optional<DynamicColor> color) {
    fillColor_ = std::move(color);
    update();
}

void SurfaceView::setStrokeColor(std::optional<DynamicColor> color) {
    strokeColor_ = std::move(color);
    update();
}

void SurfaceView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    updateGeometry();
    update();
}

void SurfaceView::setDashed(bool dashed) {
    dashed_ = dashed;
    update();
}

double SurfaceView::borderWidth() const {
    // A dashed border counts as no solid border, so borderWidth is 0 while dashPath has something
    // to draw.
    return !dashed() && strokeColor() ? 1.0 : 0.0;
}

QPainterPath SurfaceView::dashPath() const {
    QPainterPath path;
    if (!dashed()) {
        return path;
    }
    QRectF inset = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (inset.width() <= 0 || inset.height() <= 0) {
        return path;
    }
    // A radius larger than half the inset side would fold the corners over each other.
    double r = std::clamp(cornerRadius(), 0.0, std::min(inset.width(), inset.height()) / 2);
    path.addRoundedRect(inset, r, r);
    return path;
}

bool SurfaceView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

void SurfaceView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double r = std::clamp(cornerRadius(), 0.0, std::min(width(), height()) / 2.0);
    QRectF bounds(rect());
    if (auto fill = fillColor()) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, r, r);
        p.fillPath(clip, fill->resolve(this));
    }
    auto stroke = strokeColor();
    if (!stroke) {
        return;
    }
    if (dashed()) {
        QPen pen(stroke->resolve(this), 1);
        pen.setDashPattern({4, 3}); // in line widths, which are 1 point here
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(dashPath());
    } else {
        // A 1 point pen is centred on its path, so the path runs half a point inside the bounds to
        // keep the whole line visible. The radius shrinks by the same half: a card of radius 14 is
        // stroked at 13.5, and the outer edge of the line follows the fill.
        QRectF inset = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        double ri = std::max(0.0, r - 0.5);
        p.setPen(QPen(stroke->resolve(this), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inset, ri, ri);
    }
}

} // namespace korvane
