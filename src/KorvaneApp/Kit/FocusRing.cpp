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

// The Tab stops of each region, in reading order; with `holder` (a widget holding the keyboard
// that is no stop itself, such as a screen's root) placed among them where it stands.
std::vector<std::vector<ReadingPlace>> readingPlaces(QWidget& window, const std::vector<QWidget*>& regions,
                                                     QWidget* holder) {
    std::vector<std::vector<ReadingPlace>> out;
    for (QWidget* region : regions) {
        std::vector<ReadingPlace> places;
        if (region && region->isVisibleTo(&window)) {
            const QList<QWidget*> children = region->findChildren<QWidget*>();
            std::vector<QWidget*> candidates{region};
            candidates.insert(candidates.end(), children.begin(), children.end());
            for (QWidget* control : candidates) {
                const bool stop = (control->focusPolicy() & Qt::TabFocus) && control->isEnabled() &&
                                  control->isVisibleTo(&window) && !control->focusProxy();
                if (stop || control == holder)
                    places.push_back(
                        {control, QRect(control->mapTo(&window, QPoint(0, 0)), control->size())});
            }
            sortByReading(places);
        }
        out.push_back(std::move(places));
    }
    return out;
}

} // namespace

std::vector<QWidget*> readingOrder(QWidget& window, const std::vector<QWidget*>& regions) {
    std::vector<QWidget*> order;
    for (const auto& places : readingPlaces(window, regions, nullptr))
        for (const ReadingPlace& place : places)
            order.push_back(place.control);
    return order;
}

bool moveFocusInReadingOrder(QWidget& window, const std::vector<QWidget*>& regions, bool forward) {
    // The control holding the keyboard, or the control a focused part of it belongs to, or the
    // widget that holds it without being a stop (Tab goes on from where that one stands).
    QWidget* focus = QApplication::focusWidget();
    const std::vector<QWidget*> stops = readingOrder(window, regions);
    QWidget* holder = focus;
    for (QWidget* w = focus; w && w != &window; w = w->parentWidget())
        if (std::find(stops.begin(), stops.end(), w) != stops.end()) {
            holder = w;
            break;
        }
    std::vector<QWidget*> order;
    for (const auto& places : readingPlaces(window, regions, holder))
        for (const ReadingPlace& place : places)
            order.push_back(place.control);
    const bool anyStop = std::any_of(order.begin(), order.end(), [&](QWidget* w) { return w != holder; });
    if (!anyStop)
        return false;
    const auto at = std::find(order.begin(), order.end(), holder);
    std::size_t index =
        at == order.end() ? (forward ? order.size() - 1 : 0) : static_cast<std::size_t>(at - order.begin());
    do
        index = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    while (order[index] == holder);
    order[index]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace korvane
