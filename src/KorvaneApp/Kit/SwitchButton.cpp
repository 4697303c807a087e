#include "KorvaneApp/Kit/SwitchButton.h"

#include "KorvaneApp/Kit/Brand.h"
#include "UI/Appearance.h"

#include <QPainter>
#include <QSignalBlocker>

namespace korvane {

namespace {

const DynamicColor& offTrack() {
    static const DynamicColor color = Brand::dynamicColor(0xE5E5E5, 0x262626);
    return color;
}

} // namespace

SwitchButton::SwitchButton(const std::string& label, std::function<void(bool)> changed, QWidget* parent)
    : QAbstractButton(parent)
    , changed(std::move(changed)) {
    setCheckable(true);
    setAccessibleName(QString::fromStdString(label));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchButton::setOn(bool on) {
    if (isChecked() != on) {
        QSignalBlocker block(this);
        setChecked(on);
    }
}

void SwitchButton::nextCheckState() {
    QAbstractButton::nextCheckState();
    if (changed)
        changed(isChecked());
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    const QColor fill = isChecked() ? Brand::accent().resolve(this) : offTrack().resolve(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Brand::accent().resolve(this).lighter(130), 2));
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

bool SwitchButton::event(QEvent* event) {
    if (Appearance::affects(event))
        update();
    return QAbstractButton::event(event);
}

} // namespace korvane
