/*
 * Draws a progress bar whose layers are computed from the stored bar state, the settled widths and
 * whatever animations are running. A new bar or a resize recomputes the settled widths, and
 * painting asks the animations for the lengths to show at that moment. The sweep is handled apart
 * from the fill and tail, and is reconsidered on a mode change, a resize or a show.
 */
#include "KorvaneApp/Surfaces/UploadIslandBarView.h"

#include "KorvaneApp/Surfaces/UploadIslandPalette.h"
#include "UI/Accessibility.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {
using Mode = UploadPresenter::Bar::Mode;
constexpr TimingCurve islandCurve{0.32, 0.72, 0, 1};
} // namespace

UploadIslandBarView::UploadIslandBarView(QWidget* parent)
    : QWidget(parent)
    , animations_(this) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void UploadIslandBarView::setBar(const UploadIslandModel::Bar& bar) {
    // Compared before bar_ is overwritten; relayout() and updateSweep() both read the new bar from
    // the member.
    const bool modeChanged = bar.mode != bar_.mode;
    bar_ = bar;
    relayout();
    if (modeChanged) {
        updateSweep();
    }
}

void UploadIslandBarView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

double UploadIslandBarView::share() const {
    // Modes other than value and muted have no share, so their fill shrinks to zero. Values
    // outside 0 to 100 are clamped: 130 gives 1.0.
    return bar_.mode == Mode::value || bar_.mode == Mode::muted ? std::clamp(bar_.value, 0, 100) / 100.0
                                                                : 0.0;
}

void UploadIslandBarView::relayout() {
    const double width = this->width();
    const double fill = share() * width;
    const double tail = bar_.tail >= 1 ? width * std::clamp(bar_.tail, 0, 100) / 100.0 : 0.0;
    // Lengths glide over 0.18 s from what shows now; they jump under reduce motion.
    if (motionAllowed(this)) {
        const double shownFill = animations_.presentation("fill", fillWidth_);
        const double shownTail = animations_.presentation("tail", tailWidth_);
        if (shownFill != fill) {
            animations_.add(
                "fill", Animation{"bounds.width", {shownFill}, {fill}, 0.18, TimingCurve::easeInEaseOut()});
        }
        if (shownTail != tail) {
            animations_.add(
                "tail", Animation{"bounds.width", {shownTail}, {tail}, 0.18, TimingCurve::easeInEaseOut()});
        }
    } else {
        animations_.remove("fill");
        animations_.remove("tail");
    }
    // Stored only after the shown widths were read above, since the old values are what those
    // reads fall back on.
    fillWidth_ = fill;
    tailWidth_ = tail;
    update();
}

void UploadIslandBarView::updateSweep() {
    const bool sweeps = bar_.mode == Mode::indeterminate && motionAllowed(this) && width() > 0;
    if (!sweeps) {
        animations_.remove("sweep");
        update();
        return;
    }
    if (animations_.contains("sweep")) {
        return;
    }
    // The positions are centres of a block 0.3 of the width. At width 100 the centre runs from -15
    // to 117, so the block starts and ends wholly outside the bar.
    const double s = 0.3 * width();
    Animation sweep{"position.x", {-0.5 * s}, {3.9 * s}, 1.4, islandCurve};
    sweep.repeatCount = Animation::repeatsForever;
    animations_.add("sweep", sweep);
}

void UploadIslandBarView::resizeEvent(QResizeEvent*) {
    // The resting place of the sweep never animates, and a running sweep is not restarted.
    relayout();
    updateSweep();
}

void UploadIslandBarView::showEvent(QShowEvent*) {
    // A mode set while the width was still zero started no sweep, so it is tried again here.
    updateSweep();
}

QRectF UploadIslandBarView::fillRect() const {
    // Hides a fill that is still gliding to zero, so it never shows beneath the sweep.
    if (bar_.mode == Mode::indeterminate) {
        return {};
    }
    return QRectF(0, 0, animations_.presentation("fill", fillWidth_), height());
}

QRectF UploadIslandBarView::tailRect() const {
    const double tail = animations_.presentation("tail", tailWidth_);
    if (tail <= 0) {
        return {};
    }
    return QRectF(width() - tail, 0, tail, height());
}

QRectF UploadIslandBarView::sweepRect() const {
    if (bar_.mode != Mode::indeterminate) {
        return {};
    }
    const double s = 0.3 * width();
    // Without a running sweep, as under reduce motion, the block rests against the left edge.
    const double centre = animations_.presentation("sweep", 0.15 * width());
    return QRectF(centre - s / 2, 0, s, height());
}

QColor UploadIslandBarView::fillColor() const {
    return bar_.mode == Mode::muted ? UploadIslandPalette::muted() : UploadIslandPalette::accent();
}

void UploadIslandBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius_ > 0);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
    painter.fillRect(rect(), UploadIslandPalette::track());
    if (QRectF fill = fillRect(); !fill.isEmpty()) {
        painter.fillRect(fill, fillColor());
    }
    // Painted after the fill, so the tail covers it where the two overlap.
    if (QRectF tail = tailRect(); !tail.isEmpty()) {
        painter.fillRect(tail, UploadIslandPalette::warning());
    }
    if (QRectF sweep = sweepRect(); !sweep.isEmpty()) {
        painter.fillRect(sweep, UploadIslandPalette::accent());
    }
}

} // namespace korvane
