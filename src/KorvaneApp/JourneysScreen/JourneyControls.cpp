/*
 * Turns mouse, keyboard and accessibility input into the one `onPress` event of a pressable view,
 * and holds the small pieces that cards and pages share. Input handlers change the hover and
 * pressed flags through setters that call `updateAppearance`, so a subclass restyles without
 * handling events itself. Whether `onPress` has a subscriber decides focus, the focus ring and the
 * accessibility result. Subscribe before the view is shown, because the focus policy is read at
 * that moment.
 */
#include "KorvaneApp/JourneysScreen/JourneyControls.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

namespace korvane {

namespace {

Font brandFont(double size, FontWeight weight) {
    return Brand::font(size, weight);
}

// Clicks on a label or a picture inside a pressable view belong to the view; a control keeps
// its own.
void passClicks(QWidget* child) {
    // The attribute also covers the child's own children, so a plain container passes clicks on
    // everything in it to the pressable view.
    if (!child || qobject_cast<QAbstractButton*>(child)) {
        return;
    }
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

const Font& JourneyFont::heading() {
    static const Font font = brandFont(15, FontWeight::semibold());
    return font;
}
const Font& JourneyFont::label() {
    static const Font font = brandFont(13, FontWeight::medium());
    return font;
}
const Font& JourneyFont::caption() {
    static const Font font = brandFont(12, FontWeight::regular());
    return font;
}
const Font& JourneyFont::body() {
    static const Font font = brandFont(13, FontWeight::regular());
    return font;
}

JourneyPressableView::JourneyPressableView(QWidget* parent)
    : QWidget(parent) {
    // Focus stays off here because nobody can have subscribed to `onPress` yet; the Polish and
    // Show events decide it later.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    AccessibilityTraits traits;
    traits.role = QAccessible::Button;
    traits.press = [this] { return accessibilityPress(); };
    Accessibility::setTraits(this, std::move(traits));
}

bool JourneyPressableView::accessibilityPress() {
    if (!onPress) {
        return false;
    }
    onPress();
    return true;
}

Lifetime& JourneyPressableView::rebind() {
    // Assigning the new Lifetime destroys the previous one, so a view configured again does not
    // run the handlers of its earlier content. The reference is valid until the next call.
    binding_ = std::make_unique<Lifetime>();
    return *binding_;
}

// With WA_Hover set, one pointer entry can arrive both as Enter and as HoverEnter; `setHovering`
// ignores the repeat, so the view restyles once. The events still go on to QWidget, except a
// refused FocusIn.
bool JourneyPressableView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        setHovering(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        setHovering(false);
        break;
    case QEvent::Polish:
    case QEvent::Show:
        // Focus follows whether there is a press to run, read when the view shows.
        setFocusPolicy(onPress ? Qt::StrongFocus : Qt::NoFocus);
        break;
    case QEvent::FocusIn:
        // Catches focus given directly with setFocus, or after the subscriber has gone since the
        // last show.
        if (!onPress) {
            clearFocus();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void JourneyPressableView::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Polished, the child is whole: a control can be told from a label.
    if (event->polished()) {
        if (auto* child = qobject_cast<QWidget*>(event->child())) {
            passClicks(child);
        }
    }
}

void JourneyPressableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The pressed look appears even without a subscriber; only taking the focus depends on one.
    setPressed(true);
    if (onPress) {
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void JourneyPressableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The pressed state is cleared before `onPress` runs, so handlers see a released view, and a
    // drag that ends outside still restores the look.
    setPressed(false);
    event->accept();
    // Released outside the view: the press is cancelled.
    if (rect().contains(event->position().toPoint())) {
        onPress();
    }
}

void JourneyPressableView::keyPressEvent(QKeyEvent* event) {
    const bool activation =
        event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!activation) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    onPress();
}

void JourneyPressableView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu ? contextMenu() : nullptr;
    if (!menu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // `popup` returns at once, so the menu has to outlive this call and deletes itself on closing.
    // `contextMenu` must therefore hand out a new heap-allocated menu each time, or null to leave
    // the event to the parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void JourneyPressableView::paintEvent(QPaintEvent*) {
    if (!hasFocus() || !onPress) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // The inset is half of the 3 pixel pen, which keeps the whole stroke inside the widget: at a
    // width of 100 the path runs from 1.5 to 98.5 and the stroke from 0 to 100.
    ring.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), focusRadius, focusRadius);
    painter.setPen(QPen(Brand::accent().resolve(this), 3));
    painter.drawPath(ring);
}

void JourneyPressableView::setHovering(bool on) {
    if (hovering_ == on) {
        return;
    }
    hovering_ = on;
    updateAppearance();
}

void JourneyPressableView::setPressed(bool on) {
    if (pressed_ == on) {
        return;
    }
    pressed_ = on;
    updateAppearance();
}

JourneyDurationBadge::JourneyDurationBadge(QWidget* parent)
    : QWidget(parent)
    , glyph_(new ImageView(this))
    , label_(makeSingleLineLabel("", Brand::monoFont(10, FontWeight::regular()),
                                 Brand::dynamicColor(0xFFFFFF, 0xFFFFFF), this)) {
    glyph_->setImage(SymbolImage::named("play.fill", 7, FontWeight::bold()));
    glyph_->setTint(Brand::dynamicColor(0xFFFFFF, 0xFFFFFF));
    label_->setLineBreakMode(Label::LineBreakMode::byClipping);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    Accessibility::setElement(this, false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void JourneyDurationBadge::setText(const std::string& text) {
    label_->setText(text);
    adjustSize();
}

QSize JourneyDurationBadge::sizeHint() const {
    const QSize text = label_->sizeHint();
    // Mirrors the row's margins and spacing: left 6, glyph 8, gap 4, text, right 6. A text of 24 ×
    // 12 gives 48 × 16. Change it together with the layout in the constructor, as callers place
    // the badge by this size.
    return {6 + 8 + 4 + text.width() + 6, std::max(text.height(), 8) + 4};
}

void JourneyDurationBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(10, 10, 10, int(0.65 * 255)));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

JourneyMessageView::JourneyMessageView(QWidget* parent)
    : QWidget(parent) {}

void JourneyMessageView::show(const std::string& symbol, const std::string& title, const std::string& message,
                              const std::string& buttonTitle,
                              const std::function<QAbstractButton*()>& makeButton) {
    // Runs before the comparison, so a hidden view asked for the same message reappears without a
    // rebuild.
    setVisible(true);
    // The button title counts only when there is a button to make. For an equal key `makeButton`
    // is not called, so the existing button stays with the handlers it already has.
    std::vector<std::string> key{symbol, title, message, makeButton ? buttonTitle : ""};
    if (key == shown_) {
        return;
    }
    shown_ = std::move(key);
    delete current_;
    current_ = new StateMessageView(symbol, title, message, makeButton ? makeButton() : nullptr, this);
    pinSubview(this, current_);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    current_->show();
}

QWidget* makeJourneySpinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    // An empty range puts QProgressBar into its endless busy mode.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(16, 16);
    return bar;
}

} // namespace korvane
