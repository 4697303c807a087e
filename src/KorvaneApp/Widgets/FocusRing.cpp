#include "KorvaneApp/Widgets/FocusRing.h"

#include "KorvaneApp/Widgets/Brand.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>

namespace korvane {

namespace {

constexpr const char* kindProperty = "korvane.focusRingKind";
constexpr const char* radiusProperty = "korvane.focusRingRadius";
constexpr const char* rectProperty = "korvane.focusRingRect";

bool keyboardFocused(const QWidget& control) {
    return control.hasFocus() && control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

std::function<void(const KeyboardFocusReport&)>& reporter() {
    static std::function<void(const KeyboardFocusReport&)> shared;
    return shared;
}

// The window's layer, when it has one.
FocusRing::Overlay* existingOverlay(QWidget& window) {
    for (QObject* child : window.children()) {
        if (auto* overlay = dynamic_cast<FocusRing::Overlay*>(child)) {
            return overlay;
        }
    }
    return nullptr;
}

// The outline's frame in the control's own coordinates.
QRectF outlineFrame(const QWidget& control, const FocusRingOutline& outline) {
    return outline.rect.value_or(QRectF(control.rect()));
}

// What a report calls the control: its name for assistive technology, else its text, else what
// its field asks for.
std::string controlName(const QWidget& control) {
    QString name = control.accessibleName();
    if (!name.isEmpty()) {
        return name.toStdString();
    }
    // A button's text marks its mnemonic with "&" and writes a real one twice.
    name = control.property("text").toString().replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(u'&').replace(u'\x01', u'&');
    if (name.isEmpty()) {
        name = control.property("placeholderText").toString();
    }
    if (name.isEmpty()) {
        name = control.toolTip();
    }
    return name.toStdString();
}

} // namespace

void setFocusRingOutline(QWidget& control, const FocusRingOutline& outline) {
    if (focusRingOutline(control) == outline && control.property(kindProperty).isValid()) {
        return;
    }
    control.setProperty(kindProperty, static_cast<int>(outline.kind));
    control.setProperty(radiusProperty, outline.radius);
    control.setProperty(rectProperty, outline.rect ? QVariant(*outline.rect) : QVariant());
    if (QWidget* window = control.window()) {
        if (FocusRing::Overlay* overlay = existingOverlay(*window);
            overlay && overlay->ringed() == &control) {
            overlay->refresh();
        }
    }
}

FocusRingOutline focusRingOutline(const QWidget& control) {
    FocusRingOutline outline;
    if (const QVariant kind = control.property(kindProperty); kind.isValid()) {
        outline.kind = static_cast<FocusRingOutline::Kind>(kind.toInt());
    }
    if (const QVariant radius = control.property(radiusProperty); radius.isValid()) {
        outline.radius = radius.toDouble();
    }
    if (const QVariant rect = control.property(rectProperty); rect.isValid()) {
        outline.rect = rect.toRectF();
    }
    return outline;
}

QPainterPath FocusRingGeometry::path(const FocusRingOutline& outline, const QRectF& frame) {
    // The line's middle lies the gap and half the line outside the outline, so that its inner
    // edge leaves exactly the gap.
    const double out = gap + lineWidth / 2;
    const QRectF ring = frame.adjusted(-out, -out, out, out);
    QPainterPath path;
    switch (outline.kind) {
    case FocusRingOutline::Kind::oval:
        path.addEllipse(ring);
        break;
    case FocusRingOutline::Kind::capsule:
        path.addRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        break;
    case FocusRingOutline::Kind::roundedRect:
        path.addRoundedRect(ring, outline.radius + out, outline.radius + out);
        break;
    }
    return path;
}

namespace FocusRing {

void install() {
    static bool installed = false;
    if (installed || !qApp) {
        return;
    }
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (!now) {
            return;
        }
        QWidget* window = now->window();
        if (window && !qobject_cast<QMenu*>(window) && !existingOverlay(*window)) {
            new Overlay(window);
        }
    });
}

void setReporter(std::function<void(const KeyboardFocusReport&)> report) {
    reporter() = std::move(report);
}

Overlay* overlayOf(QWidget& window) {
    if (Overlay* overlay = existingOverlay(window)) {
        return overlay;
    }
    return new Overlay(&window);
}

Overlay::Overlay(QWidget* window)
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
    // Made as a control of this window takes the keyboard: that control is the first to follow.
    follow(QApplication::focusWidget());
}

Overlay::~Overlay() = default;

QWidget* Overlay::ringed() const {
    // Only a control Tab stops at: a screen that holds the keyboard for its commands is none,
    // also when a shortcut handed it the keyboard.
    if (!control_ || !control_->isVisible() || !keyboardFocused(*control_) ||
        !(control_->focusPolicy() & Qt::TabFocus)) {
        return nullptr;
    }
    return control_;
}

void Overlay::follow(QWidget* control) {
    for (QWidget* w = control_; w && w != parentWidget(); w = w->parentWidget()) {
        w->removeEventFilter(this);
    }
    control_ = control && control->window() == parentWidget() ? control : nullptr;
    // The control and what holds it: a scrolled page moves the control without telling it.
    for (QWidget* w = control_; w && w != parentWidget(); w = w->parentWidget()) {
        w->installEventFilter(this);
    }
    raise();
    refresh();
    report();
}

void Overlay::report() {
    // Each time a control takes the keyboard by Tab, also the one it held before a screen that
    // is no stop had it.
    QWidget* control = ringed();
    if (!control) {
        reported_ = nullptr;
        return;
    }
    if (control == reported_ || !reporter()) {
        return;
    }
    reported_ = control;
    const QRectF frame = outlineFrame(*control, focusRingOutline(*control))
                             .translated(QPointF(control->mapTo(parentWidget(), QPoint(0, 0))));
    reporter()({.name = controlName(*control),
                .kind = control->metaObject()->className(),
                .window = parentWidget()->windowTitle().toStdString(),
                .outline = frame.toAlignedRect(),
                .ringed = !ringRect().isEmpty()});
}

QRectF Overlay::clip(const QWidget& control) const {
    // A control wholly in view keeps its whole ring, also where the ring reaches past the page's
    // edge; one that the page cuts has its ring cut there too.
    const QRectF frame = outlineFrame(control, focusRingOutline(control))
                             .translated(QPointF(control.mapTo(parentWidget(), QPoint(0, 0))));
    QRectF clip = QRectF(rect());
    for (const QWidget* w = control.parentWidget(); w && w != parentWidget(); w = w->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        const QRectF viewport = QRectF(QRect(w->mapTo(parentWidget(), QPoint(0, 0)), w->size()));
        if (area && area->viewport() == w && !viewport.contains(frame)) {
            clip &= viewport;
        }
    }
    return clip;
}

QRect Overlay::ringRect() const {
    QWidget* control = ringed();
    if (!control) {
        return {};
    }
    const QRectF frame = ringFrame(*control, focusRingOutline(*control));
    const double out = FocusRingGeometry::gap + FocusRingGeometry::lineWidth + 1;
    return (frame.adjusted(-out, -out, out, out) & clip(*control)).toAlignedRect();
}

QRectF Overlay::ringFrame(const QWidget& control, const FocusRingOutline& outline) const {
    const QRectF frame =
        outlineFrame(control, outline).translated(QPointF(control.mapTo(parentWidget(), QPoint(0, 0))));
    // A list that reaches the window's edge, filling its pane, has its ring drawn that far inside
    // the edge: outside, it would run into the window's border or off it. A small control near
    // an edge keeps its ring outside itself, cut by the edge if need be.
    if (!qobject_cast<const QAbstractScrollArea*>(&control)) {
        return frame;
    }
    const double room = FocusRingGeometry::gap + FocusRingGeometry::lineWidth + FocusRingGeometry::edgeInset;
    const QRectF inside = QRectF(rect()).adjusted(room, room, -room, -room);
    if (inside.contains(frame) || !inside.intersects(frame)) {
        return frame;
    }
    return frame & inside;
}

void Overlay::refresh() {
    // Only where the ring was and where it goes: what lies under this layer is drawn again there,
    // so repainting the whole window for it would redraw everything.
    const QRect now = ringRect();
    if (now != shown_) {
        update(shown_);
        update(now);
        shown_ = now;
    }
    if (!now.isEmpty()) {
        update(now);
    }
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            raise(); // stays above what the window gains later
        }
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

void Overlay::paintEvent(QPaintEvent*) {
    QWidget* control = ringed();
    if (!control) {
        return;
    }
    const FocusRingOutline outline = focusRingOutline(*control);
    const QRectF frame = ringFrame(*control, outline);
    QPainter painter(this);
    painter.setClipRect(clip(*control));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Brand::accent().resolve(control), FocusRingGeometry::lineWidth));
    painter.drawPath(FocusRingGeometry::path(outline, frame));
}

} // namespace FocusRing

namespace {

struct ReadingPlace {
    QWidget* widget;
    QRect frame;
};

// Line by line from the top, each line from the left: a place whose top lies above the middle of
// every place already on the line is on that line, so that one tall column beside short controls
// does not draw them all into one line.
void sortByReading(std::vector<ReadingPlace>& places) {
    std::stable_sort(places.begin(), places.end(), [](const ReadingPlace& a, const ReadingPlace& b) {
        return a.frame.top() < b.frame.top();
    });
    for (std::size_t start = 0; start < places.size();) {
        std::size_t end = start + 1;
        int middle = places[start].frame.center().y();
        while (end < places.size() && places[end].frame.top() < middle) {
            middle = std::min(middle, places[end].frame.center().y());
            ++end;
        }
        std::stable_sort(
            places.begin() + static_cast<std::ptrdiff_t>(start),
            places.begin() + static_cast<std::ptrdiff_t>(end),
            [](const ReadingPlace& a, const ReadingPlace& b) { return a.frame.left() < b.frame.left(); });
        start = end;
    }
}

// A control Tab stops at. A scrolled page is none (the controls in it are); neither is a part of a
// control that hands its focus to another.
bool isStop(QWidget& window, QWidget& control) {
    return (control.focusPolicy() & Qt::TabFocus) && control.isEnabled() && !control.focusProxy() &&
           !qobject_cast<QScrollArea*>(&control) && control.isVisibleTo(&window);
}

// The stops of `widget` and what it holds, in reading order: the widget itself when it is one,
// then what each of its children holds, the children taken as they read. Grouping by what holds
// what keeps a column's controls together: a side pane's come after the page beside it, and a
// bar's after one another before the grid below.
void collectStops(QWidget& window, QWidget& widget, std::vector<QWidget*>& out) {
    if (isStop(window, widget)) {
        out.push_back(&widget);
    }
    std::vector<ReadingPlace> children;
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisibleTo(&window)) {
            children.push_back({child, QRect(child->mapTo(&window, QPoint(0, 0)), child->size())});
        }
    }
    sortByReading(children);
    for (const ReadingPlace& child : children) {
        collectStops(window, *child.widget, out);
    }
}

// The Tab stops of each region, in reading order.
std::vector<QWidget*> readingStops(QWidget& window, const std::vector<QWidget*>& regions) {
    std::vector<QWidget*> order;
    for (QWidget* region : regions) {
        if (region && region->window() == &window && region->isVisibleTo(&window)) {
            collectStops(window, *region, order);
        }
    }
    return order;
}

// Brings a control of a scrolled page into view before it takes the keyboard, as Tab does in a
// page of its own.
void scrollIntoView(QWidget& control) {
    for (QWidget* w = control.parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w);
            area && area->widget() && area->widget()->isAncestorOf(&control)) {
            area->ensureWidgetVisible(&control, 8, 8);
        }
    }
}

} // namespace

bool moveFocusInReadingOrder(QWidget& window, const std::vector<QWidget*>& regions, bool forward) {
    const std::vector<QWidget*> order = readingStops(window, regions);
    if (order.empty()) {
        return false;
    }
    // The control holding the keyboard, or the control a focused part of it belongs to. Held by
    // no stop (a screen's root holds it so that its commands reach it), the round begins at the
    // top of the window, as one starts to read.
    auto at = order.end();
    for (QWidget* w = QApplication::focusWidget(); w && at == order.end() && w != &window;
         w = w->parentWidget()) {
        at = std::find(order.begin(), order.end(), w);
    }
    std::size_t next = forward ? 0 : order.size() - 1;
    if (at != order.end()) {
        const auto index = static_cast<std::size_t>(at - order.begin());
        next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    }
    scrollIntoView(*order[next]);
    order[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace korvane
