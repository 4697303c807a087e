#include "KorvaneApp/Widgets/SwitchButton.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "UI/Appearance.h"

#include <QPainter>
#include <QSignalBlocker>

namespace korvane {

namespace {

const DynamicColor& offTrack() {
    static const DynamicColor color = Brand::dynamicColor(0xE5E5E5, 0x262626);
    return color;
}

// Edges the track of a disabled switch on light backgrounds.
QColor disabledEdge() {
    return QColor(0xC4, 0xC4, 0xC4);
}

// The greyed knob of a disabled switch on light backgrounds.
QColor disabledKnob() {
    return QColor(0xD2, 0xD2, 0xD2);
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
    if (changed) {
        changed(isChecked());
    }
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(Appearance::effective(this));
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    const QColor fill = isChecked() ? Brand::accent().resolve(this) : offTrack().resolve(this);
    // A disabled switch is dimmed in both appearances: its track fades, and its knob, white and
    // standing out on an enabled one, greys. On light backgrounds a faded off track would all but
    // vanish, so a hairline edge keeps its shape there.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    painter.setOpacity(1.0);
    if (!isEnabled() && !dark) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(disabledEdge(), 1));
        painter.drawRoundedRect(track, radius, radius);
    }
    painter.setPen(Qt::NoPen);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    if (isEnabled()) {
        painter.setBrush(QColor(255, 255, 255));
    } else if (dark) {
        painter.setOpacity(0.45);
        painter.setBrush(QColor(255, 255, 255));
    } else {
        painter.setBrush(disabledKnob());
    }
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

bool SwitchButton::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QAbstractButton::event(event);
}

} // namespace korvane
