/*
 * Paints a line of fixed height across the widget's whole width in a translucent border colour.
 */
#include "KorvaneApp/Widgets/SettingsSeparator.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"

#include <QPainter>

namespace korvane {

SettingsSeparator::SettingsSeparator(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setElement(this, false);
}

QColor SettingsSeparator::color() const {
    return Brand::border().withAlpha(0.7).resolve(this);
}

void SettingsSeparator::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), color());
}

bool SettingsSeparator::event(QEvent* event) {
    // The colour is resolved anew in paintEvent, so a repaint is enough to follow a changed
    // appearance.
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

} // namespace korvane
