#include "UI/HoverTracker.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace korvane {

HoverTracker::HoverTracker(QWidget* widget, Options options, std::function<void(bool)> onChange,
                           std::function<void(QPointF)> onMove)
    : QObject(widget)
    , widget_(widget)
    , options_(options)
    , onChange_(std::move(onChange))
    , onMove_(std::move(onMove)) {
    if (options_.mouseMoved) {
        widget_->setMouseTracking(true);
    }
    widget_->installEventFilter(this);
}

bool HoverTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        inside_ = true;
        refresh();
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

void HoverTracker::refresh() {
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
