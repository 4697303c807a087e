/*
 * Shows an image inside a widget's bounds. `imageRect` works out the placement and `paintEvent`
 * draws there, resolving the tint at each paint, so a change of appearance needs no more than a
 * repaint.
 */
#include "UI/ImageView.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace korvane {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent) {
    // Clicks pass through to the widget underneath, so an image laid over a control does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageView::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    updateGeometry();
    update();
}

void ImageView::setTint(std::optional<DynamicColor> tint) {
    tint_ = std::move(tint);
    update();
}

QRectF ImageView::imageRect() const {
    if (!image_ || image_->isNull()) {
        return {};
    }
    QSizeF s = image_->size();
    // A 40 by 20 image in a 20 by 20 view gets scale 0.5, is drawn 20 by 10 and starts 5 down.
    double scale = std::min({1.0, width() / s.width(), height() / s.height()});
    QSizeF drawn = s * scale;
    return {QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn};
}

QSize ImageView::sizeHint() const {
    if (!image_ || image_->isNull()) {
        return {0, 0};
    }
    return {static_cast<int>(std::ceil(image_->size().width())),
            static_cast<int>(std::ceil(image_->size().height()))};
}

bool ImageView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

void ImageView::paintEvent(QPaintEvent*) {
    if (!image_) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    std::optional<QColor> tint;
    if (tint_) {
        tint = tint_->resolve(this);
    }
    image_->paint(p, imageRect(), tint);
}

} // namespace korvane
