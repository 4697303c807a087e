#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

namespace korvane {

// Where a top-level window goes so that the whole of it, the window manager's frame included,
// lies inside the screen's usable area (less the desktop's panels): a plain rule, and the watch
// that applies it again once the frame is known. Rectangles are the window's own (its client
// area), as QWidget::geometry gives them.
struct WindowFit {
    struct Result {
        QRect geometry;
        QSize minimum; // the window's minimum, lowered where the area is smaller
        bool operator==(const Result&) const = default;
    };

    // A window of `wanted` (its place, or none to centre it) and at least `minimum`, no larger
    // than the area less the frame and moved inside it.
    static Result fit(QSize wanted, std::optional<QPoint> place, QSize minimum, QRect available,
                      QMargins frame);
    // A window that keeps its top edge where it is, growing downward: it is cut to the area's
    // bottom rather than moved up, unless less than `shortest` of it would then show.
    static QRect fitKeepingTop(QRect wanted, int shortest, QRect available, QMargins frame);

    // The frame the window manager drew around the window (none before it has).
    static QMargins frameMargins(const QWidget& window);
    // The usable area of the screen the window is on, or of the screen holding `point`.
    static QRect availableArea(const QWidget& window);
    static QRect availableArea(QPoint point);
};

// Calls `refit` whenever what a window's fit depends on changes under it: the window manager's
// frame once it has drawn one, the window moved to another screen, that screen's usable area.
// Lives as the window's child.
class WindowFitWatch final : public QObject {
public:
    WindowFitWatch(QWidget* window, std::function<void()> refit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QScreen* screen);
    void check();

    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    std::function<void()> refit_;
    QMargins frame_;
    QPointer<QScreen> screen_;
    QMetaObject::Connection areaChanged_;
};

} // namespace korvane
