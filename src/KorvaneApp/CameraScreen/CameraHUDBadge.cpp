/*
 * Paints a rounded ground and lays a label over it by hand, without a layout. The size hint and
 * the resize handling share the same margins, and the ground's colour is resolved at each paint,
 * so a change of appearance needs only a repaint.
 */
#include "KorvaneApp/CameraScreen/CameraHUDBadge.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QEvent>
#include <QPainter>

namespace korvane {

namespace {

const QColor kBadgeText = QColor::fromRgbF(1, 1, 1, 0.96f);

} // namespace

CameraHUDBadge::CameraHUDBadge(const std::string& text, DynamicColor background, QWidget* parent)
    : QWidget(parent)
    , label_(new Label(text, this))
    , background_(std::move(background)) {
    label_->setFont(Brand::monoFont(11, FontWeight::medium()));
    label_->setTextColor(kBadgeText);
    label_->setAlignment(Label::Alignment::center);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

std::string CameraHUDBadge::text() const {
    return label_->text();
}

void CameraHUDBadge::setText(const std::string& text) {
    label_->setText(text);
    // The hint follows the text, so a surrounding layout has to be told to ask for it again.
    updateGeometry();
}

QColor CameraHUDBadge::defaultTextColor() {
    return kBadgeText;
}

void CameraHUDBadge::setTextColor(const QColor& color) {
    label_->setTextColor(color);
}

QSize CameraHUDBadge::sizeHint() const {
    const QSize text = label_->sizeHint();
    // 14 is the 7 left and right and 6 the 3 above and below that the resize handling takes off;
    // change both together.
    return {text.width() + 14, text.height() + 6};
}

void CameraHUDBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_.resolve(this));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

bool CameraHUDBadge::event(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        label_->setGeometry(rect().adjusted(7, 3, -7, -3));
    }
    if (Appearance::affects(event)) {
        QWidget::update();
    }
    return QWidget::event(event);
}

} // namespace korvane
