#include "KorvaneApp/Kit/FocusRing.h"

#include "KorvaneApp/Kit/Brand.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace korvane {

namespace {

constexpr const char* ownRingProperty = "korvane.drawsFocusRing";

bool keyboardFocused(const QWidget& control) {
    return control.hasFocus() && control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QPen focusRingPen(const QWidget& control) {
    return QPen(Brand::accent().withAlpha(0.5).resolve(&control), 3);
}

} // namespace

void paintFocusRing(QPainter& painter, const QWidget& control, const QPainterPath& path) {
    // Said on every paint, before the window's overlay paints above it.
    if (!control.property(ownRingProperty).toBool())
        const_cast<QWidget&>(control).setProperty(ownRingProperty, true);
    if (!keyboardFocused(control))
        return;
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(focusRingPen(control));
    painter.drawPath(path);
}

FocusRingOverlay::FocusRingOverlay(QWidget* window)
    : QWidget(window) {
    setObjectName(QStringLiteral("KorvaneFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    raise();
    show();
}

FocusRingOverlay::~FocusRingOverlay() = default;

QWidget* FocusRingOverlay::ringed() const {
    if (!control_ || !control_->isVisible() || !keyboardFocused(*control_) ||
        control_->property(ownRingProperty).toBool())
        return nullptr;
    return control_;
}

void FocusRingOverlay::follow(QWidget* control) {
    if (control_)
        control_->removeEventFilter(this);
    control_ = control && control->window() == parentWidget() ? control : nullptr;
    if (control_)
        control_->installEventFilter(this);
    raise();
    update();
}

bool FocusRingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stays above what the window gains later
    } else if (watched == control_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::Show:
        case QEvent::Paint:
            update();
            break;
        default:
            break;
        }
    }
    return false;
}

void FocusRingOverlay::paintEvent(QPaintEvent*) {
    QWidget* control = ringed();
    if (!control)
        return;
    const QRectF frame(control->mapTo(parentWidget(), QPoint(0, 0)), QSizeF(control->size()));
    QPainterPath ring;
    ring.addRoundedRect(frame.adjusted(-1.5, -1.5, 1.5, 1.5), 6, 6);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(focusRingPen(*control));
    painter.drawPath(ring);
}

std::vector<QWidget*> readingOrder(QWidget& window, const std::vector<QWidget*>& regions) {
    std::vector<QWidget*> order;
    for (QWidget* region : regions) {
        if (!region || !region->isVisibleTo(&window))
            continue;
        struct Place {
            QWidget* control;
            QRect frame;
        };
        std::vector<Place> places;
        const QList<QWidget*> children = region->findChildren<QWidget*>();
        std::vector<QWidget*> candidates{region};
        candidates.insert(candidates.end(), children.begin(), children.end());
        for (QWidget* control : candidates) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isEnabled() ||
                !control->isVisibleTo(&window) || control->focusProxy())
                continue;
            places.push_back({control, QRect(control->mapTo(&window, QPoint(0, 0)), control->size())});
        }
        std::stable_sort(places.begin(), places.end(),
                         [](const Place& a, const Place& b) { return a.frame.top() < b.frame.top(); });
        // Line by line: a control whose top lies above the middle of the line's first one is on
        // that line.
        for (std::size_t start = 0; start < places.size();) {
            std::size_t end = start + 1;
            const int middle = places[start].frame.center().y();
            while (end < places.size() && places[end].frame.top() < middle)
                ++end;
            std::stable_sort(places.begin() + static_cast<std::ptrdiff_t>(start),
                             places.begin() + static_cast<std::ptrdiff_t>(end),
                             [](const Place& a, const Place& b) { return a.frame.left() < b.frame.left(); });
            for (std::size_t i = start; i < end; ++i)
                order.push_back(places[i].control);
            start = end;
        }
    }
    return order;
}

bool moveFocusInReadingOrder(QWidget& window, const std::vector<QWidget*>& regions, bool forward) {
    const std::vector<QWidget*> order = readingOrder(window, regions);
    if (order.empty())
        return false;
    QWidget* focus = QApplication::focusWidget();
    // The control itself, or the control a focused part of it belongs to.
    auto at = order.end();
    for (QWidget* w = focus; w && at == order.end() && w != &window; w = w->parentWidget())
        at = std::find(order.begin(), order.end(), w);
    std::size_t next = 0;
    if (at == order.end())
        next = forward ? 0 : order.size() - 1;
    else {
        const auto index = static_cast<std::size_t>(at - order.begin());
        next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    }
    order[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace korvane
