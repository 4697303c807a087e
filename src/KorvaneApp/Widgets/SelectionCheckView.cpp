/*
 * Draws two selection marks, a check disc that fades and pops between its states and a plain
 * border ring. For the disc, setState stores the new state and its final opacity at once and lets
 * the animations play on top, so the query methods describe the end result while painting asks the
 * animations for the value to show at that moment. Colours are resolved against the widget
 * whenever they are needed, so both classes answer an appearance change with a simple repaint.
 */
#include "KorvaneApp/Widgets/SelectionCheckView.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Accessibility.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

SelectionCheckView::SelectionCheckView(double diameter, QWidget* parent)
    : QWidget(parent)
    , tint_(Brand::accent())
    , ink_(Brand::onAccent())
    , diameter_(diameter)
    , animations_(this) {
    // A fractional diameter is rounded up to whole pixels, 20.5 to 21. The disc and the tick's
    // points follow the widget's size, while the tick's line width follows the exact diameter.
    int side = static_cast<int>(std::ceil(diameter));
    resize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(this, false);
}

QSize SelectionCheckView::sizeHint() const {
    int side = static_cast<int>(std::ceil(diameter_));
    return {side, side};
}

void SelectionCheckView::setState(State s, bool animated) {
    if (s == state_) {
        return;
    }
    State previous = state_;
    state_ = s;
    bool motion = animated && motionAllowed(this);
    double opacity = s == State::hidden ? 0 : 1;
    // Offered and checked both have opacity 1, so moving between them needs no fade; the other
    // branch then removes any earlier one.
    if (motion && opacity != holderOpacity_) {
        Animation fade;
        fade.keyPath = "opacity";
        // Starts from the opacity on screen, so reversing a fade halfway does not jump.
        // holderOpacity_ must still hold the old target here, which is why it is assigned only
        // after this block.
        fade.from = {animations_.presentation("opacity", holderOpacity_)};
        fade.to = {opacity};
        fade.duration = fadeDuration;
        fade.curve = TimingCurve::easeOut();
        animations_.add("opacity", fade);
    } else {
        animations_.remove("opacity");
    }
    holderOpacity_ = opacity;
    // Only entering the checked state pops; leaving it does not.
    if (s == State::checked && previous != State::checked && motion) {
        Animation pop;
        pop.keyPath = "transform.scale";
        pop.from = {0.72};
        pop.to = {1};
        pop.duration = popDuration;
        pop.curve = popCurve;
        animations_.add("pop", pop);
    }
    update();
}

QColor SelectionCheckView::discFill() const {
    return state_ == State::checked ? tint_.resolve(this) : withAlpha(Qt::black, 0.24);
}

QColor SelectionCheckView::discStroke() const {
    return state_ == State::checked ? QColor(Qt::white) : withAlpha(Qt::white, 0.92);
}

QColor SelectionCheckView::tickColor() const {
    return ink_.resolve(this);
}

double SelectionCheckView::tickLineWidth() const {
    return std::max(diameter_ / 11.0, 1.6);
}

std::array<QPointF, 3> SelectionCheckView::tickPoints() const {
    // Down to the right, then up to the right, in top-left coordinates.
    double w = width();
    return {QPointF(0.29 * w, w - 0.51 * w), QPointF(0.44 * w, w - 0.36 * w),
            QPointF(0.72 * w, w - 0.65 * w)};
}

QPainterPath SelectionCheckView::discPath() const {
    QPainterPath path;
    // The inset is half of the 1.5 outline, which is centred on the path, so the stroke stays
    // inside the widget.
    path.addEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    return path;
}

bool SelectionCheckView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

void SelectionCheckView::paintEvent(QPaintEvent*) {
    double opacity = animations_.presentation("opacity", holderOpacity_);
    if (opacity <= 0) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    double scale = animations_.presentation("transform.scale", 1.0);
    // The pop is stored under its own key, so it is looked up by that key and replaces the scale
    // while it has a value.
    if (auto pop = animations_.presentation("pop"); pop && !pop->empty()) {
        scale = pop->front();
    }
    QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin and back makes the disc scale about its middle and not about
    // its top-left corner.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);

    // A soft shadow half a point below the disc (kept inside the bounds: widgets clip).
    for (int i = 2; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Qt::black, 0.28 / 3));
        // The passes lie 1 and then 0.5 below the disc, and where they overlap the shadow is
        // darker.
        p.drawPath(discPath().translated(0, 0.5 * i));
    }
    p.setBrush(discFill());
    p.setPen(QPen(discStroke(), 1.5));
    p.drawPath(discPath());
    if (isTickVisible()) {
        auto pts = tickPoints();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(tickColor(), tickLineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    }
}

SelectionRingView::SelectionRingView(QWidget* parent)
    : QWidget(parent)
    , tint_(Brand::accent()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(this, false);
}

void SelectionRingView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void SelectionRingView::setLineWidth(double width) {
    lineWidth_ = width;
    update();
}

void SelectionRingView::setTint(const DynamicColor& tint) {
    tint_ = tint;
    update();
}

void SelectionRingView::setOn(bool on) {
    if (on != isOn_) {
        isOn_ = on;
        update();
    }
}

bool SelectionRingView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

void SelectionRingView::paintEvent(QPaintEvent*) {
    // borderWidth() is 0 while the ring is off, so this covers both an off ring and one without a
    // line width.
    if (borderWidth() <= 0) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so the rectangle moves in by half the line. With width 3 and
    // radius 6 the path has inset 1.5 and radius 4.5, which puts the outer corner back at 6; a
    // radius smaller than the inset becomes a square corner.
    double half = borderWidth() / 2;
    QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    double radius = std::max(0.0, cornerRadius_ - half);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(borderColor(), borderWidth()));
    p.drawRoundedRect(r, radius, radius);
}

} // namespace korvane
