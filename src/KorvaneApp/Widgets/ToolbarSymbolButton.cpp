/*
 * Renders a catalog symbol to a pixmap and sets it as the button's icon, first in the constructor
 * and again after an event that `Appearance::affects` picks out. Tint and scale are resolved
 * afresh at each rendering, so only the symbol, its size, its weight and the unresolved tint are
 * kept.
 */
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"

#include "UI/Appearance.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <cmath>

namespace korvane {

ToolbarSymbolButton::ToolbarSymbolButton(std::string symbol, double pointSize, FontWeight weight,
                                         DynamicColor tint, QWidget* parent)
    : QToolButton(parent)
    , symbol_(std::move(symbol))
    , pointSize_(pointSize)
    , weight_(weight)
    , tint_(std::move(tint)) {
    const int side = static_cast<int>(std::ceil(SymbolImage::side(pointSize_)));
    setIconSize(QSize(side, side));
    renderIcon();
}

ToolbarSymbolButton* ToolbarSymbolButton::bordered(const char* symbol, const QString& label,
                                                   const QString& tip) {
    auto* control = new ToolbarSymbolButton(symbol, 15, FontWeight::regular(), SystemColor::secondaryLabel());
    control->setText(label);
    control->setAccessibleName(label);
    control->setToolTip(tip);
    control->setToolButtonStyle(Qt::ToolButtonIconOnly);
    control->setAutoRaise(false);
    return control;
}

bool ToolbarSymbolButton::event(QEvent* event) {
    // The base class goes first and its answer is returned as it is: redrawing the icon does not
    // consume the event.
    const bool handled = QToolButton::event(event);
    if (Appearance::affects(event)) {
        renderIcon();
    }
    return handled;
}

void ToolbarSymbolButton::renderIcon() {
    const auto image = SymbolImage::named(symbol_, pointSize_, weight_);
    if (!image) {
        setIcon(QIcon());
        return;
    }
    const double scale = std::max(1.0, devicePixelRatioF());
    QPixmap pixmap = QPixmap::fromImage(image->render(scale, tint_.resolve(this)));
    // Without the ratio, a picture rendered at scale 2 would count as twice its size in points.
    pixmap.setDevicePixelRatio(scale);
    setIcon(QIcon(pixmap));
}

} // namespace korvane
