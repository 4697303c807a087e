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
    for (QWidget* w = control_; w && w != parentWidget(); w = w->parentWidget())
        w->removeEventFilter(this);
    control_ = control && control->window() == parentWidget() ? control : nullptr;
    // The control and what holds it: a scrolled page moves the control without telling it.
    for (QWidget* w = control_; w && w != parentWidget(); w = w->parentWidget())
        w->installEventFilter(this);
    raise();
    refresh();
}

QRect FocusRingOverlay::ringRect() const {
    QWidget* control = ringed();
    if (!control)
        return {};
    return QRect(control->mapTo(parentWidget(), QPoint(0, 0)), control->size()).adjusted(-4, -4, 4, 4);
}

void FocusRingOverlay::refresh() {
    // Only where the ring was and where it goes: what lies under this layer is drawn again there,
    // so repainting the whole window for it would redraw everything.
    const QRect now = ringRect();
    if (now != shown_) {
        update(shown_);
        update(now);
        shown_ = now;
    }
}

bool FocusRingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stays above what the window gains later
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Show:
    case QEvent::EnabledChange:
        refresh();
        break;
    default:
        break;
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

namespace {

struct ReadingPlace {
    QWidget* control;
    QRect frame;
};

// Line by line from the top, each line from the left: a control whose top lies above the middle
// of the line's first one is on that line.
void sortByReading(std::vector<ReadingPlace>& places) {
    std::stable_sort(places.begin(), places.end(), [](const ReadingPlace& a, const ReadingPlace& b) {
        return a.frame.top() < b.frame.top();
    });
    for (std::size_t start = 0; start < places.size();) {
        std::size_t end = start + 1;
        const int middle = places[start].frame.center().y();
        while (end < places.size() && places[end].frame.top() < middle)
            ++end;
        std::stable_sort(
            places.begin() + static_cast<std::ptrdiff_t>(start),
            places.begin() + static_cast<std::ptrdiff_t>(end),
            [](const ReadingPlace& a, const ReadingPlace& b) { return a.frame.left() < b.frame.left(); });
        start = end;
    }
}

// The Tab stops of each region, in reading order.
std::vector<QWidget*> readingStops(QWidget& window, const std::vector<QWidget*>& regions) {
    std::vector<QWidget*> order;
    for (QWidget* region : regions) {
        if (!region || !region->isVisibleTo(&window))
            continue;
        std::vector<ReadingPlace> places;
        const QList<QWidget*> children = region->findChildren<QWidget*>();
        std::vector<QWidget*> candidates{region};
        candidates.insert(candidates.end(), children.begin(), children.end());
        for (QWidget* control : candidates)
            if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() &&
                control->isVisibleTo(&window) && !control->focusProxy())
                places.push_back({control, QRect(control->mapTo(&window, QPoint(0, 0)), control->size())});
        sortByReading(places);
        for (const ReadingPlace& place : places)
            order.push_back(place.control);
    }
    return order;
}

} // namespace

bool moveFocusInReadingOrder(QWidget& window, const std::vector<QWidget*>& regions, bool forward) {
    const std::vector<QWidget*> order = readingStops(window, regions);
    if (order.empty())
        return false;
    // The control holding the keyboard, or the control a focused part of it belongs to. Held by
    // no stop (a screen's root holds it so that its commands reach it), the round begins at the
    // top of the window, as one starts to read.
    auto at = order.end();
    for (QWidget* w = QApplication::focusWidget(); w && at == order.end() && w != &window;
         w = w->parentWidget())
        at = std::find(order.begin(), order.end(), w);
    std::size_t next = forward ? 0 : order.size() - 1;
    if (at != order.end()) {
        const auto index = static_cast<std::size_t>(at - order.begin());
        next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    }
    order[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace korvane
