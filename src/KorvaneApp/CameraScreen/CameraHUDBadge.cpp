#include "KorvaneApp/CameraScreen/CameraHUDBadge.h"

#include "KorvaneApp/Kit/Brand.h"
#include "UI/DynamicColor.h"

#include <QPainter>

namespace korvane {

namespace {

constexpr int sideRoom = 7;
constexpr int endRoom = 3;

} // namespace

CameraHUDBadge::CameraHUDBadge(const QColor& background)
    : background_(background) {}

CameraHUDBadge* CameraHUDBadge::make(const std::string& text, const QColor& background) {
    auto* badge = new CameraHUDBadge(background);
    badge->setText(text);
    badge->setFont(Brand::monoFont(11, FontWeight::medium()));
    QColor ink(Qt::white);
    ink.setAlphaF(0.96f);
    badge->setTextColor(DynamicColor(ink));
    badge->setAlignment(Label::Alignment::center);
    badge->setLineBreakMode(Label::LineBreakMode::byClipping);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    badge->hide();
    return badge;
}

QSize CameraHUDBadge::sizeHint() const {
    // The text stays centred on the plate, which adds this room around it.
    return Label::sizeHint() + QSize(2 * sideRoom, 2 * endRoom);
}

void CameraHUDBadge::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    Label::paintEvent(event);
}

} // namespace korvane
