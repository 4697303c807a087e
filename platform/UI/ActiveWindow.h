#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// The window the desktop's window manager calls active (of this application or another), as the
// X11 display says through _NET_ACTIVE_WINDOW: its own area and, around it, the frame the window
// manager drew, in the application's coordinates. None without a window manager that names one,
// and off X11.
struct ActiveWindowArea {
    QRect frame;
    QRect client;
    // The window is one of this application's own.
    bool own = false;
    bool operator==(const ActiveWindowArea&) const = default;
};

std::optional<ActiveWindowArea> activeWindowArea();

// Tells `changed` when another window becomes the active one, and when the active one moves or is
// resized; at most once per turn of the event loop. Main thread only.
class ActiveWindowWatch final : public QObject {
public:
    explicit ActiveWindowWatch(std::function<void()> changed);
    ~ActiveWindowWatch() override;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

} // namespace korvane
