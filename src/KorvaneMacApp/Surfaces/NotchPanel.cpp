/*
 * Sets up a frameless, translucent tool window that stays on top and refuses the keyboard focus.
 */
#include "KorvaneMacApp/Surfaces/NotchPanel.h"

#include <QGuiApplication>

namespace korvane {

NotchPanel::NotchPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint) {
    setObjectName("KorvaneNotchPanel");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
}

// Wayland does not let a client choose where its own top-level windows go, so placement is ruled
// out there.
bool NotchPanel::placementSupported() {
    return QGuiApplication::platformName() != QLatin1String("wayland");
}

} // namespace korvane
