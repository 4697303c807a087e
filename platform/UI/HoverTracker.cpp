/*
 * Turns the raw events of one widget into a single hovering state. The filter keeps two facts
 * apart: `inside_`, where the pointer was last known to be, and `hovering_`, what the control was
 * last told. Event handling updates `inside_` first and then calls `refresh`, which works out the
 * second from the first. The events themselves always travel on to the widget.
 */
#include "UI/HoverTracker.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace korvane {

// The event filter behind a tracker. It has no parent: the tracker owns it, so the widget's
// destruction never keeps it alive past its owner.
class HoverTracker::Filter : public QObject {
public:
    Filter(QWidget* widget, Options options, std::function<void(bool)> onChange,
           std::function<void(QPointF)> onMove)
        : widget_(widget)
        , options_(options)
        , onChange_(std::move(onChange))
        , onMove_(std::move(onMove)) {}

    ~Filter() override {
        if (widget_) {
            widget_->removeEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void refresh();

    // Turns null when the widget is destroyed first, which is how the destructor knows there is
    // nothing left to detach from.
    QPointer<QWidget> widget_;
    Options options_;
    std::function<void(bool)> onChange_;
    std::function<void(QPointF)> onMove_;
    bool inside_ = false;
    bool hovering_ = false;
};

HoverTracker::HoverTracker(QWidget* widget, Options options, std::function<void(bool)> onChange,
                           std::function<void(QPointF)> onMove)
    : filter_(std::make_unique<Filter>(widget, options, std::move(onChange), std::move(onMove))) {
    // Without mouse tracking Qt sends move events only while a button is held down.
    if (options.mouseMoved) {
        widget->setMouseTracking(true);
    }
    widget->installEventFilter(filter_.get());
}

HoverTracker::~HoverTracker() = default;

bool HoverTracker::isHovering() const {
    return filter_->hovering_;
}

bool HoverTracker::Filter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        inside_ = true;
        refresh();
        // Asked after `refresh`, so the control hears that hover began before it gets the first
        // position.
        if (hovering_ && onMove_) {
            onMove_(static_cast<QEnterEvent*>(event)->position());
        }
        break;
    case QEvent::Leave:
        inside_ = false;
        refresh();
        break;
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // A move without buttons proves the pointer is over us even if the enter was missed.
        if (!inside_ && move->buttons() == Qt::NoButton &&
            widget_->rect().contains(move->position().toPoint())) {
            inside_ = true;
            refresh();
        }
        if (hovering_ && onMove_) {
            onMove_(move->position());
        }
        break;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::Show:
        refresh();
        break;
    case QEvent::Hide:
        inside_ = false;
        refresh();
        break;
    default:
        break;
    }
    return false;
}

// Hover needs pointer, window and visibility together. When the window loses focus, `inside_`
// stays true while `active` turns false, so hover ends, and reactivating the window restores it
// without a new Enter.
void HoverTracker::Filter::refresh() {
    bool active = options_.activeAlways || (widget_->window() && widget_->window()->isActiveWindow());
    bool hovering = inside_ && active && widget_->isVisible();
    if (hovering != hovering_) {
        hovering_ = hovering;
        if (onChange_) {
            onChange_(hovering_);
        }
    }
}

} // namespace korvane
