#pragma once

#include <QPointF>
#include <functional>
#include <memory>

class QWidget;

namespace korvane {

// Hover for one control: tells the control when the pointer enters and leaves it, and where
// it moves while inside. By default hover is active only while the control's window is the
// active window, so a control in a background window neither lights up nor keeps its hover
// when its window loses focus; `activeAlways` tracks whatever window is active. Hover never
// changes the cursor.
//
// The control holds its tracker as a member, declared after everything its callbacks touch.
// The tracker ends with the control's own members, before QWidget's destructor hides the
// widget and moves the pointer off it: those last events would otherwise call back into a
// control that is already gone. Ending tells nothing.
class HoverTracker {
public:
    struct Options {
        bool activeAlways = false;
        bool mouseMoved = false;
    };

    HoverTracker(QWidget* widget, Options options, std::function<void(bool hovering)> onChange,
                 std::function<void(QPointF)> onMove = {});
    HoverTracker(QWidget* widget, std::function<void(bool hovering)> onChange)
        : HoverTracker(widget, Options{}, std::move(onChange)) {}
    ~HoverTracker();
    HoverTracker(const HoverTracker&) = delete;
    HoverTracker& operator=(const HoverTracker&) = delete;

    bool isHovering() const;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

} // namespace korvane
