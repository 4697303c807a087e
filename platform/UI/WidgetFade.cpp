#include "UI/WidgetFade.h"

#include "UI/Animation.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace korvane {

namespace {

// The still picture of what goes away, drawn over the live content at a falling opacity.
class FadeOverlay final : public QWidget {
public:
    FadeOverlay(QWidget* widget, FadeDirection direction, QPixmap picture, double from, double duration,
                std::function<void()> done)
        : QWidget(widget->parentWidget())
        , widget_(widget)
        , direction_(direction)
        , picture_(std::move(picture))
        , opacity_(from)
        , animations_(this)
        , done_(std::move(done)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(widget->geometry());
        fillsParent_ = geometry() == parentWidget()->rect();
        widget->installEventFilter(this);
        parentWidget()->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this] { stop(); });
        animations_.onFrame = [this] { frame(); };
        animations_.add("opacity", Animation{.keyPath = "opacity",
                                             .from = {from},
                                             .to = {0},
                                             .duration = duration,
                                             .curve = TimingCurve::easeInEaseOut()});
        show();
        raise();
    }

    const QWidget* widget() const { return widget_; }
    FadeDirection direction() const { return direction_; }
    const QPixmap& picture() const { return picture_; }
    bool ended() const { return ended_; }
    // How much of the widget itself shows now, 0 to 1.
    double widgetShown() const { return direction_ == FadeDirection::in ? 1 - opacity_ : opacity_; }

    // Ends without `done`: replaced, or the widget is gone.
    void stop() {
        if (ended_) {
            return;
        }
        ended_ = true;
        done_ = nullptr;
        animations_.removeAll();
        hide();
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            setGeometry(widget_->geometry());
        }
        // A hidden widget is told of its new size only once shown: a picture of one that covered
        // its parent keeps covering it.
        else if (watched == parentWidget() && event->type() == QEvent::Resize && fillsParent_) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity_);
        painter.drawPixmap(rect(), picture_);
    }

private:
    void frame() {
        if (ended_) {
            return;
        }
        if (const auto value = animations_.presentation("opacity")) {
            opacity_ = value->front();
            return; // the animations repaint their owner
        }
        ended_ = true;
        opacity_ = 0;
        if (widget_) {
            widget_->removeEventFilter(this);
        }
        parentWidget()->removeEventFilter(this);
        hide();
        // `done` may end the parent, from inside this overlay's own frame: the overlay leaves
        // the parent first and goes once the frame has returned.
        setParent(nullptr);
        deleteLater();
        if (auto done = std::exchange(done_, nullptr)) {
            done();
        }
    }

    QPointer<QWidget> widget_;
    FadeDirection direction_;
    QPixmap picture_;
    double opacity_;
    KeyedAnimations animations_;
    std::function<void()> done_;
    bool fillsParent_ = false;
    bool ended_ = false;
};

FadeOverlay* runningFade(const QWidget* widget) {
    if (!widget || !widget->parentWidget()) {
        return nullptr;
    }
    for (QWidget* child : widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* overlay = dynamic_cast<FadeOverlay*>(child);
        if (overlay && !overlay->ended() && overlay->widget() == widget) {
            return overlay;
        }
    }
    return nullptr;
}

// The window's pixels where `widget` lies, drawn without it.
QPixmap pictureBelow(QWidget* widget) {
    widget->hide();
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

} // namespace

void fadeWidget(QWidget* widget, FadeDirection direction, double duration, std::function<void()> done) {
    if (!widget) {
        return;
    }
    FadeOverlay* running = runningFade(widget);
    const bool fadingIn = direction == FadeDirection::in;
    const bool animated = duration > 0 && !widget->isWindow() && widget->parentWidget() &&
                          motionAllowed(widget) && (fadingIn || widget->isVisible() || running);
    if (!animated) {
        if (running) {
            running->stop();
        }
        widget->setVisible(fadingIn);
        if (done) {
            done();
        }
        return;
    }
    double shown = fadingIn ? 0 : 1;
    QPixmap picture;
    if (running) {
        shown = running->widgetShown();
        // The same way again keeps the picture it fades; the other way needs the other one.
        if (running->direction() == direction) {
            picture = running->picture();
        }
        running->stop();
    }
    if (picture.isNull()) {
        picture = fadingIn ? pictureBelow(widget) : widget->grab();
    }
    widget->setVisible(fadingIn);
    new FadeOverlay(widget, direction, std::move(picture), fadingIn ? 1 - shown : shown, duration,
                    std::move(done));
}

QWidget* fadeOverlay(const QWidget* widget) {
    return runningFade(widget);
}

} // namespace korvane
