/*
 * Builds the badge from a single-line label pinned inside the widget, which paints its own rounded
 * plate behind it.
 */
#include "KorvaneApp/Widgets/OverlayBadge.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Accessibility.h"

#include <QPainter>

namespace korvane {

OverlayBadge::OverlayBadge(bool capsule, bool monospacedDigits, QWidget* parent)
    : QWidget(parent)
    , capsule_(capsule) {
    label_ = makeSingleLineLabel("", Brand::font(10, FontWeight::medium()), DynamicColor(QColor(Qt::white)));
    if (monospacedDigits) {
        // Changing numbers must not make the badge jitter.
        label_->setFont(Brand::tabularFont(10, FontWeight::medium()));
    }
    label_->setLineBreakMode(Label::LineBreakMode::byClipping);
    label_->setHorizontalCompressionResistance(750);
    // The capsule hugs its text with 2 points above and below, where the other shape has 4.
    double vertical = capsule ? 2 : 4;
    pinSubview(this, label_, vertical, 8, vertical, 8);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setElement(this, false);
}

QColor OverlayBadge::plateColor() const {
    // At 0.6 opacity some of the picture still shows through.
    QColor c(Qt::black);
    c.setAlphaF(0.6f);
    return c;
}

void OverlayBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(plateColor());
    // Read at each paint because a capsule's radius follows the height: 18 high gives 9, while the
    // other shape stays at 6.
    double r = cornerRadius();
    p.drawRoundedRect(QRectF(rect()), r, r);
}

} // namespace korvane
