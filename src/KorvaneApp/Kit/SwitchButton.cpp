#include "KorvaneApp/Kit/SwitchButton.h"

#include "KorvaneApp/Kit/Brand.h"
#include "KorvaneApp/Kit/FocusRing.h"
#include "UI/Appearance.h"

#include <QPainter>
#include <QSignalBlocker>

namespace korvane {

namespace {

const DynamicColor& offTrack() {
    static const DynamicColor color = Brand::dynamicColor(0xE5E5E5, 0x262626);
    return color;
}

// Edges the off track of a disabled switch on light backgrounds.
QColor disabledEdge() {
    return QColor(0xC4, 0xC4, 0xC4);
}

} // namespace

SwitchButton::SwitchButton(const std::string& label, std::function<void(bool)> changed, QWidget* parent)
    : QAbstractButton(parent)
    , changed(std::move(changed)) {
    setCheckable(true);
    setAccessibleName(QString::fromStdString(label));
    setFocusPolicy(Qt::StrongFocus);
    setFocusRingOutline(*this, FocusRingOutline::capsule());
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
    // A disabled switch fades. On dark backgrounds the white knob keeps it in sight; on light ones
    // the knob is as light as the card under it and the off track nearly so, so there the track
    // stays at full strength with a hairline edge and only the knob fades.
    const bool dark = Brand::isDark(Appearance::effective(this));
    const bool fadeTrack = !isEnabled() && (dark || isChecked());
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    const QColor fill = isChecked() ? Brand::accent().resolve(this) : offTrack().resolve(this);
    painter.setOpacity(fadeTrack ? 0.45 : 1.0);
    painter.setPen(!isEnabled() && !fadeTrack ? QPen(disabledEdge(), 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

bool SwitchButton::event(QEvent* event) {
    if (Appearance::affects(event))
        update();
    return QAbstractButton::event(event);
}

} // namespace korvane
