/*
 * Lays out the centred message of an empty or failed page, and paints the pulsing block shown
 * while content loads. StateMessageView keeps its icon, texts and button in one child stack, which
 * layoutStack sizes and centres by hand after a resize or when a detail view is added.
 * SkeletonView watches its own show, hide and reparent events and runs its pulse only while it is
 * visible in a window.
 */
#include "KorvaneApp/Widgets/StateMessageView.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

constexpr double kMaxTextWidth = 448;
constexpr int kMinHeight = 288;
constexpr int kMargin = 32;

} // namespace

StateMessageView::StateMessageView(const std::string& symbol, const std::string& title,
                                   const std::string& message, QAbstractButton* button, QWidget* parent)
    : QWidget(parent)
    , button_(button) {
    icon_ = new ImageView();
    icon_->setImage(SymbolImage::named(symbol, 22, FontWeight::regular()));
    icon_->setTint(SystemColor::secondaryLabel());
    Accessibility::setElement(icon_, false);

    titleLabel_ = new Label(title);
    titleLabel_->setFont(Brand::font(15, FontWeight::semibold()));
    titleLabel_->setTextColor(SystemColor::label());
    titleLabel_->setAlignment(Label::Alignment::center);
    titleLabel_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    titleLabel_->setMaximumNumberOfLines(0);

    messageLabel_ = new Label(message);
    messageLabel_->setFont(Brand::font(13, FontWeight::regular()));
    messageLabel_->setTextColor(SystemColor::secondaryLabel());
    messageLabel_->setAlignment(Label::Alignment::center);
    messageLabel_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    messageLabel_->setMaximumNumberOfLines(0);
    messageLabel_->setHorizontalCompressionResistance(250);
    messageLabel_->setPreferredMaxLayoutWidth(kMaxTextWidth);
    titleLabel_->setPreferredMaxLayoutWidth(kMaxTextWidth);
    messageLabel_->setVisible(!message.empty());

    stack_ = new QWidget(this);
    auto* layout = new QVBoxLayout(stack_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    layout->addWidget(titleLabel_, 0, Qt::AlignHCenter);
    layout->addWidget(messageLabel_, 0, Qt::AlignHCenter);
    if (button_) {
        layout->addWidget(button_, 0, Qt::AlignHCenter);
    }
    // Its labels and button are reached one by one; the view itself is not an element.
    Accessibility::setElement(this, false);
    setMinimumHeight(kMinHeight);
}

QVBoxLayout* StateMessageView::stackLayout() const {
    return static_cast<QVBoxLayout*>(stack_->layout());
}

// Leaves 32 points free on each side, within the limits of 120 and 448: a view 400 wide wraps its
// texts at 336, one 150 wide at 120 and one 600 wide at 448.
double StateMessageView::wrapWidth(double viewWidth) {
    return std::clamp(viewWidth - 64, 120.0, kMaxTextWidth);
}

void StateMessageView::setDetailView(QWidget* view) {
    // A hidden widget takes no room in a Qt box layout but keeps its index, so the view can go in
    // right after the message and ahead of the button.
    messageLabel_->hide();
    int index = stackLayout()->indexOf(messageLabel_);
    if (index < 0) {
        stackLayout()->addWidget(view);
    } else {
        stackLayout()->insertWidget(index + 1, view);
    }
    layoutStack();
}

// Adds 32 points on each side of the stack but is never lower than 288: a stack 100 high gives
// 288, one 300 high gives 364.
QSize StateMessageView::sizeHint() const {
    QSize stack = stack_->sizeHint();
    return {stack.width() + 2 * kMargin, std::max(kMinHeight, stack.height() + 2 * kMargin)};
}

QSize StateMessageView::minimumSizeHint() const {
    // There is no least width, so a narrow pane may squeeze the view; its texts then wrap at 120
    // points at the narrowest.
    return {0, kMinHeight};
}

void StateMessageView::resizeEvent(QResizeEvent*) {
    layoutStack();
}

// The wrap width is set before the stack is measured, since the size of the texts follows from it.
// Both labels start at the same width and change together, so comparing the message's width alone
// is enough.
void StateMessageView::layoutStack() {
    double wrap = wrapWidth(width());
    if (wrap != messageLabel_->preferredMaxLayoutWidth()) {
        messageLabel_->setPreferredMaxLayoutWidth(wrap);
        titleLabel_->setPreferredMaxLayoutWidth(wrap);
    }
    // Drops the sizes the layout has cached, so that the hint below is measured with the new wrap
    // width and any view just added.
    stackLayout()->invalidate();
    QSize s = stack_->sizeHint();
    int w = std::max(s.width(), 0);
    int h = stackLayout()->hasHeightForWidth() ? stackLayout()->heightForWidth(w) : s.height();
    // Centred, but never closer than 32 points to the top or leading edge.
    int x = std::max(kMargin, (width() - w) / 2);
    int y = std::max(kMargin, (height() - h) / 2);
    stack_->setGeometry(x, y, w, h);
}

SkeletonView::SkeletonView(QWidget* parent)
    : QWidget(parent)
    , animations_(this) {
    Accessibility::setElement(this, false);
}

QColor SkeletonView::fillColor() const {
    return SystemColor::quaternaryLabel().resolve(this);
}

bool SkeletonView::event(QEvent* event) {
    // Qt has already updated the visible state when it sends Show and Hide, so windowChanged can
    // read it through isVisible.
    bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        windowChanged();
        break;
    default:
        if (event->type() == Appearance::changeEventType()) {
            update();
        }
        break;
    }
    return handled;
}

// Starts or ends the pulse when the view really comes on or goes off screen. Events that change
// nothing return early, so a running pulse is not started over. Reduce motion is read here alone,
// so a change of that setting takes effect the next time the view is shown.
void SkeletonView::windowChanged() {
    bool inWindow = isInWindow(this) && isVisible();
    if (inWindow == inWindow_) {
        return;
    }
    inWindow_ = inWindow;
    animations_.remove("pulse");
    if (inWindow_ && !AccessibilitySettings::reduceMotion()) {
        Animation pulse;
        pulse.keyPath = "opacity";
        pulse.from = {1};
        pulse.to = {0.5};
        pulse.duration = 1;
        pulse.autoreverses = true;
        pulse.repeatCount = Animation::repeatsForever;
        pulse.curve = {0.4, 0, 0.6, 1};
        animations_.add("pulse", pulse);
    }
}

void SkeletonView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a pulse the block is drawn at full opacity; with one it swings between 1 and 0.5, a
    // second each way.
    p.setOpacity(animations_.presentation("pulse", 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    double r = std::min({cornerRadius_, width() / 2.0, height() / 2.0});
    p.drawRoundedRect(QRectF(rect()), r, r);
}

const std::string& SkeletonItem::identifier() {
    static const std::string id = "skeleton";
    return id;
}

} // namespace korvane
