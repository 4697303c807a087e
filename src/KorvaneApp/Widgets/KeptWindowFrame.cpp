/*
 * Filters the window's events and stores its geometry as four space-separated integers under the
 * given name. Moves and resizes go through a single-shot timer, while a close writes at once;
 * reading back is left to the caller, through saved().
 */
#include "KorvaneApp/Widgets/KeptWindowFrame.h"

#include "Defaults/PreferenceStore.h"

#include <QEvent>
#include <QWidget>
#include <sstream>

namespace korvane {

KeptWindowFrame::KeptWindowFrame(QWidget* window, std::string name)
    : QObject(window)
    , window_(window)
    , name_(std::move(name)) {
    // Moving and resizing send a stream of events; the frame is written once they settle.
    pending_.setSingleShot(true);
    pending_.setInterval(400);
    QObject::connect(&pending_, &QTimer::timeout, this, [this] { save(); });
    window->installEventFilter(this);
}

std::optional<QRect> KeptWindowFrame::saved() const {
    std::optional<std::string> text;
    try {
        text = PreferenceStore(PreferenceStore::standardSuite).stringValue(name_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!text) {
        return std::nullopt;
    }
    std::istringstream fields(*text);
    int x = 0, y = 0, width = 0, height = 0;
    // "100 80 1200 700" reads as a frame; fewer than four numbers or a size of zero or less does
    // not. Negative x and y pass, since a screen may lie left of or above the primary one.
    if (!(fields >> x >> y >> width >> height) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return QRect(x, y, width, height);
}

void KeptWindowFrame::save() const {
    // The pointer clears itself once the window is destroyed.
    if (!window_) {
        return;
    }
    // The normal geometry is the one the window returns to, so a maximised size is never kept as
    // the ordinary one.
    const QRect frame =
        window_->isMaximized() || window_->isFullScreen() ? window_->normalGeometry() : window_->geometry();
    std::ostringstream text;
    text << frame.x() << ' ' << frame.y() << ' ' << frame.width() << ' ' << frame.height();
    try {
        PreferenceStore(PreferenceStore::standardSuite).setString(name_, text.str());
    } catch (const std::exception&) {
        // An unwritable defaults folder opens the window where it first opens next time.
    }
}

bool KeptWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Starting a running timer restarts it, so the write comes 400 ms after the last
            // event.
            pending_.start();
            break;
        case QEvent::Close:
            // The pending write is dropped because the save that follows covers it.
            pending_.stop();
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
