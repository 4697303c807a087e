/*
 * Draws a capsule with a spinner and a one-line text, sized to that text, and turns a click or a
 * key press into one onPress event. Hover and press state are kept as two flags that choose the
 * fill at the next paint. Changes of visibility, parent or window lead to refreshSpinner(), which
 * alone starts and stops the spinner. The focus policy is worked out at construction and again in
 * setVisible().
 */
#include "KorvaneApp/VideosScreen/UploadingVideosChip.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

constexpr int chipHeight = 30;
constexpr int leadingInset = 12;
constexpr int trailingInset = 14;
constexpr int spinnerSide = 14;
constexpr int gap = 8;

} // namespace

UploadingVideosChip::UploadingVideosChip(QWidget* parent)
    : QWidget(parent)
    , spinner_(new SpinnerView(spinnerSide, 3, 6.5, 1.5, 8, this))
    , text_(new Label({}, this)) {
    text_->setFont(Brand::font(12, FontWeight::semibold()));
    text_->setTextColor(Brand::accentText());
    text_->setLineBreakMode(Label::LineBreakMode::byClipping);
    text_->setMaximumNumberOfLines(1);
    // Both children let the mouse through, so that presses anywhere on the capsule reach the
    // chip's own handlers.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is left out of accessibility because the chip reports the same text itself, as a
    // link; the trait reads it on request and so follows setText().
    Accessibility::setElement(text_, false);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    AccessibilityTraits traits;
    traits.role = QAccessible::Link;
    traits.label = [this] { return text(); };
    traits.press = [this] {
        press();
        return true;
    };
    Accessibility::setTraits(this, std::move(traits));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateFocusPolicy();
    setFocusRingOutline(*this, FocusRingOutline::capsule());
}

// The label takes the text first, because sizeHint() measures the label and the fixed size is
// taken from it.
void UploadingVideosChip::setText(const std::string& text) {
    text_->setText(text);
    setAccessibleName(QString::fromStdString(text));
    setFixedSize(sizeHint());
    updateGeometry();
}

std::string UploadingVideosChip::text() const {
    return text_->text();
}

QSize UploadingVideosChip::sizeHint() const {
    // With a text 100 wide this gives 12 + 14 + 8 + 100 + 14 = 148 by 30.
    return {leadingInset + spinnerSide + gap + text_->sizeHint().width() + trailingInset, chipHeight};
}

QColor UploadingVideosChip::fillColor() const {
    // Resolved at each call and not stored, so an appearance change needs a repaint and nothing
    // else. Hovered and pressed look the same.
    return (hovering_ || pressed_ ? SystemColor::tertiaryFill() : SystemColor::quaternaryFill())
        .resolve(this);
}

void UploadingVideosChip::setVisible(bool visible) {
    QWidget::setVisible(visible);
    // Has to follow the base call, since the policy depends on isHidden(), which that call
    // changes.
    updateFocusPolicy();
    refreshSpinner();
}

void UploadingVideosChip::refreshSpinner() {
    // isVisible() is also false while an ancestor is hidden, so a chip that was itself told to
    // show still keeps its spinner stopped until the window appears.
    if (!isVisible() || !window() || !window()->isVisible() || AccessibilitySettings::reduceMotion()) {
        spinner_->stop();
    } else {
        spinner_->start();
    }
}

void UploadingVideosChip::updateFocusPolicy() {
    // This asks isHidden(), the widget's own state, and not isVisible(): a chip shown inside a
    // window that is not on screen yet can already take its place in the Tab order.
    setFocusPolicy(AccessibilitySettings::fullKeyboardAccess() && !isHidden() ? Qt::StrongFocus
                                                                              : Qt::NoFocus);
}

void UploadingVideosChip::press() {
    onPress();
}

void UploadingVideosChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

bool UploadingVideosChip::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovering_ = true;
        update();
        break;
    case QEvent::HoverLeave:
        hovering_ = false;
        update();
        break;
    // These also arrive when the window or another ancestor is shown or hidden, where setVisible()
    // of the chip is not called.
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        refreshSpinner();
        break;
    default:
        if (Appearance::affects(event)) {
            update();
        }
        break;
    }
    // Every event still goes on to QWidget, which hands paint, mouse and key events to the
    // handlers below.
    return QWidget::event(event);
}

void UploadingVideosChip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    // The event is not passed to the base, so it stays accepted and Qt sends the matching release
    // here even if the pointer has left the chip.
    pressed_ = true;
    update();
}

void UploadingVideosChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        return QWidget::mouseReleaseEvent(event);
    }
    // Cleared before press(), so subscribers of onPress find the chip no longer pressed.
    pressed_ = false;
    update();
    // Released outside, the press is given up.
    if (rect().contains(event->position().toPoint())) {
        press();
    }
}

void UploadingVideosChip::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out because the keypad's Enter carries it. Other modifiers, such
    // as Shift with Space, leave the key to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UploadingVideosChip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    spinner_->setGeometry(leadingInset, (height() - spinnerSide) / 2, spinnerSide, spinnerSide);
    // For a chip 148 wide the text starts at 12 + 14 + 8 = 34 and gets 148 - 34 - 14 = 100. Below
    // a width of 48 it gets zero, never a negative width.
    const int textX = leadingInset + spinnerSide + gap;
    const int textHeight = text_->sizeHint().height();
    text_->setGeometry(textX, (height() - textHeight) / 2, std::max(0, width() - textX - trailingInset),
                       textHeight);
}

} // namespace korvane
