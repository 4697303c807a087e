#pragma once

#include <QRegion>
#include <QWidget>

namespace korvane {

// The window that carries the upload island above every other window: frameless, translucent,
// on top, never focused and never activating the application (a click on it leaves the focus
// where it was), placed by the application itself past the window manager on X11. Where the
// windowing system lets no client place its windows (a pure Wayland session) the island cannot
// sit at the top of the screen, so the controller keeps it hidden there.
class UploadIslandPanel : public QWidget {
public:
    UploadIslandPanel();

    // The island's shape in the panel's coordinates; where windows do not blend, the panel is
    // cut to it.
    void shapeTo(const QRegion& island);

    // Whether this session lets the application place the panel itself.
    static bool placementSupported();

private:
    bool blends_ = true;
};

} // namespace korvane
