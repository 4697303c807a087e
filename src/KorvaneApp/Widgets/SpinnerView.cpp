/*
 * Draws a ring of ticks and turns it by letting a 60 ms timer advance step_, which paintEvent
 * reads to shade the ticks.
 */
#include "KorvaneApp/Widgets/SpinnerView.h"

#include "UI/Animation.h"
#include "UI/SystemColor.h"

#include <QPainter>

namespace korvane {

SpinnerView::SpinnerView(int side, double inner, double outer, double lineWidth, int ticks, QWidget* parent)
    : QWidget(parent)
    , inner_(inner)
    , outer_(outer)
    , lineWidth_(lineWidth)
    , ticks_(ticks) {
    setFixedSize(side, side);
    timer_.setInterval(60);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % ticks_;
        update();
    });
}

// Under reduce motion the timer is not started, and the ring is drawn still at its current step.
void SpinnerView::start() {
    if (!AccessibilitySettings::reduceMotion()) {
        timer_.start();
    }
}

void SpinnerView::stop() {
    timer_.stop();
}

void SpinnerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Showing the view again does not restart the timer; start() has to be called again.
    timer_.stop();
}

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = SystemColor::secondaryLabel().resolve(this);
    const double angle = 360.0 / ticks_;
    for (int i = 0; i < ticks_; ++i) {
        // With 8 ticks and step_ at 1, tick 0 gets alpha 1.0 and tick 1 gets 0.25. There must be
        // at least 2 ticks, as the fade divides by ticks_ - 1.
        QColor tick = colour;
        // The leading tick is darkest; the others fade behind it.
        tick.setAlphaF(0.25 + 0.75 * double((i - step_ + ticks_) % ticks_) / double(ticks_ - 1));
        painter.save();
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(i * angle);
        painter.setPen(QPen(tick, lineWidth_, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -inner_), QPointF(0, -outer_));
        painter.restore();
    }
}

} // namespace korvane
