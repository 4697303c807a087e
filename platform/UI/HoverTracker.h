#pragma once

#include <QObject>
#include <QPointF>
#include <functional>

class QWidget;

namespace korvane {

// Hover for one control: tells the control when the pointer enters and leaves it, and where
// it moves while inside. By default hover is active only while the control's window is the
// active window, so a control in a background window neither lights up nor keeps its hover
// when its window loses focus; `activeAlways` tracks whatever window is active. Hover never
// changes the cursor.
class HoverTracker : public QObject {
public:
    struct Options {
        bool activeAlways = false;
        bool mouseMoved = false;
    };

    HoverTracker(QWidget* widget, Options options, std::function<void(bool hovering)> onChange,
                 std::function<void(QPointF)> onMove = {});
    HoverTracker(QWidget* widget, std::function<void(bool hovering)> onChange)
        : HoverTracker(widget, Options{}, std::move(onChange)) {}

    bool isHovering() const { return hovering_; }
    bool isPointerInside() const { return inside_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QWidget* widget_;
    Options options_;
    std::function<void(bool)> onChange_;
    std::function<void(QPointF)> onMove_;
    bool inside_ = false;
    bool hovering_ = false;
};

} // namespace korvane
