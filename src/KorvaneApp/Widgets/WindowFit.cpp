/*
 * Computes where a window may stand so that it and its frame fit the usable area, and watches for
 * the moments when that answer changes. The arithmetic takes plain rectangles and touches no
 * window; the callers read the frame and the area separately and pass them in. The watch only
 * reports: `check` compares the frame and screen with those last seen and calls the callback when
 * either differs.
 */
#include "KorvaneApp/Widgets/WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace korvane {

namespace {

// The room a window's own area may take: the usable area less the frame around the window.
QRect roomFor(QRect available, QMargins frame) {
    return available.marginsRemoved(frame);
}

int clampedStart(int start, int length, int roomStart, int roomLength) {
    // The room's start wins over its end: with a room of 0 to 1000, a length of 400 wanted at 900
    // starts at 600, while a length of 1200 starts at 0 and runs over the far end.
    return std::max(roomStart, std::min(start, roomStart + roomLength - length));
}

} // namespace

WindowFit::Result WindowFit::fit(QSize wanted, std::optional<QPoint> place, QSize minimum, QRect available,
                                 QMargins frame) {
    const QRect room = roomFor(available, frame);
    // With no area known, or a frame that fills it, there is nothing to fit into, so the wish is
    // returned unchanged.
    if (room.isEmpty()) {
        return {QRect(place.value_or(available.topLeft()), wanted), minimum};
    }
    const QSize lowest = minimum.boundedTo(room.size());
    // The minimum is cut to the room before it is applied, so growing to it cannot leave the room.
    // Wanted 1200×500 with a minimum of 800×600 in a room of 1000×560 gives 1000×560.
    const QSize size = wanted.boundedTo(room.size()).expandedTo(lowest);
    const QPoint start = place.value_or(QPoint(room.left() + (room.width() - size.width()) / 2,
                                               room.top() + (room.height() - size.height()) / 2));
    const QPoint inside(clampedStart(start.x(), size.width(), room.left(), room.width()),
                        clampedStart(start.y(), size.height(), room.top(), room.height()));
    return {QRect(inside, size), lowest};
}

QRect WindowFit::fitKeepingTop(QRect wanted, int shortest, QRect available, QMargins frame) {
    const QRect room = roomFor(available, frame);
    if (room.isEmpty()) {
        return wanted;
    }
    const int width = std::min(wanted.width(), room.width());
    const int left = clampedStart(wanted.left(), width, room.left(), room.width());
    int top = std::clamp(wanted.top(), room.top(), room.bottom());
    // Moved up only as far as it takes to show the least of it that is of use.
    const int least = std::min({wanted.height(), shortest, room.height()});
    // `bottom()` is the last row inside the rectangle, hence the + 1. In a room of rows 0 to 999,
    // a height of 400 wanted at 900 with `shortest` 200 moves up to 800 and shows 200; wanted at
    // 700 it stays and is cut to 300.
    if (room.bottom() + 1 - top < least) {
        top = room.bottom() + 1 - least;
    }
    const int height = std::min(wanted.height(), room.bottom() + 1 - top);
    return QRect(left, top, width, height);
}

QMargins WindowFit::frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    // Both rectangles are equal while there is no frame, which gives margins of zero.
    return QMargins(std::max(0, inner.left() - frame.left()), std::max(0, inner.top() - frame.top()),
                    std::max(0, frame.right() - inner.right()), std::max(0, frame.bottom() - inner.bottom()));
}

QRect WindowFit::availableArea(const QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        return screen->availableGeometry();
    }
    return availableArea(window.geometry().center());
}

QRect WindowFit::availableArea(QPoint point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

WindowFitWatch::WindowFitWatch(QWidget* window, std::function<void()> refit)
    : QObject(window)
    , window_(window)
    , refit_(std::move(refit)) {
    window->installEventFilter(this);
}

void WindowFitWatch::follow(QScreen* screen) {
    if (screen == screen_) {
        return;
    }
    // The former screen is let go first, so that only the current one's area calls `refit_`.
    QObject::disconnect(areaChanged_);
    screen_ = screen;
    if (screen) {
        areaChanged_ = QObject::connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            if (refit_) {
                refit_();
            }
        });
    }
}

void WindowFitWatch::check() {
    if (!window_) {
        return;
    }
    const QMargins frame = WindowFit::frameMargins(*window_);
    QScreen* screen = window_->screen();
    const bool moved = screen != screen_;
    follow(screen);
    if (frame != frame_ || moved) {
        // Stored before the callback runs: a refit that moves the window comes back here through
        // the event filter, and must find nothing changed or it would go round again.
        frame_ = frame;
        if (refit_) {
            refit_();
        }
    }
}

bool WindowFitWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            // The window manager frames a window before it first shows it, without moving the
            // window itself: the first exposure is the first moment its frame is known.
            if (QWindow* handle = window_->windowHandle(); handle && handle != handle_) {
                // Remembered so that showing the same native window again does not install the
                // filter again, and so that its expose events are recognised below.
                handle_ = handle;
                handle->installEventFilter(this);
            }
            check();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal:
            check();
            break;
        default:
            break;
        }
    } else if (watched == handle_ && event->type() == QEvent::Expose) {
        check();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
