#include "KorvaneApp/Surfaces/UploadIslandPanel.h"

#include "UI/Translucency.h"

#include <QGuiApplication>

namespace korvane {

UploadIslandPanel::UploadIslandPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint) {
    setObjectName("KorvaneUploadIslandPanel");
    // Where the desktop blends nothing, the clear pixels around the island come out black: the
    // window is then opaque and cut to the island's shape instead.
    blends_ = Translucency::windowsBlend();
    setAttribute(Qt::WA_TranslucentBackground, blends_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
}

void UploadIslandPanel::shapeTo(const QRegion& island) {
    if (!blends_ && mask() != island) {
        setMask(island);
    }
}

bool UploadIslandPanel::placementSupported() {
    return QGuiApplication::platformName() != QLatin1String("wayland");
}

} // namespace korvane
