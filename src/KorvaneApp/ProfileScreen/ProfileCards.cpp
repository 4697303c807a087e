/*
 * Draws the profile screen's cards and turns input on them into events. ProfileCardView places its
 * children by hand from layoutFor(), which also answers the height queries, so the height it
 * reports and the places it uses come from the same sums. A press on the overlay button or the
 * avatar runs that child's onPress, and the card passes it on as onChangeBanner or onChangeAvatar.
 * The avatar is a stack of painted layers that ignore the mouse, so AvatarButton alone handles
 * hits, hover and keys. MemoryCardView has no such overlaps and uses an ordinary column layout.
 */
#include "KorvaneApp/ProfileScreen/ProfileCards.h"

#include "KorvaneApp/ProfileScreen/ProfileCardRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

using namespace ProfileCardRules;

// A picture address the views load: absent, empty or unparsable ones show the placeholder.
std::optional<std::string> validURL(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    // A relative address such as "photos/a.jpg" is a valid QUrl but has no scheme, so it is turned
    // down as well. An accepted address is returned as it was written, not in QUrl's form.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

RemoteImageView* pictureView(const std::string& url, QWidget* parent) {
    auto* view = new RemoteImageView(parent);
    view->setSource(RemoteImageView::Source{.url = url});
    // Clicks on the picture go to the widget under it, which for the avatar is the button that
    // handles them.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

ImageView* symbolView(const std::string& name, double size, FontWeight weight, DynamicColor tint,
                      QWidget* parent) {
    auto* view = new ImageView(parent);
    view->setImage(SymbolImage::named(name, size, weight));
    view->setTint(std::move(tint));
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(view, false);
    const double side = SymbolImage::side(size);
    // The size is fixed at once because centre() relies on it and no layout manages these symbols.
    view->setFixedSize(int(side), int(side));
    return view;
}

void centre(QWidget* child, const QRect& in) {
    // QRect::center() falls half a pixel short for even sizes, as its right edge is left + width -
    // 1. The added 1 makes up for it: a 40 wide child in a 112 wide area goes to 55 - 20 + 1 = 36,
    // leaving 36 on both sides.
    child->move(in.center().x() - child->width() / 2 + 1, in.center().y() - child->height() / 2 + 1);
}

// A mouse-transparent layer drawn by a function: the avatar's scrim, ring and badge.
class PaintedLayer final : public QWidget {
public:
    // The function runs on each repaint and is given the layer, so it can read the current size
    // and resolve its colours for that widget.
    PaintedLayer(std::function<void(QPainter&, const QWidget&)> paint, QWidget* parent)
        : QWidget(parent)
        , paint_(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        Accessibility::setElement(this, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, *this);
    }

private:
    std::function<void(QPainter&, const QWidget&)> paint_;
};

} // namespace

// ---- Banner ----

BannerView::BannerView(const std::optional<std::string>& banner, QWidget* parent)
    : QWidget(parent) {
    // Either image_ or symbol_ is made, not both, and resizeEvent and paintEvent go by which one
    // exists.
    if (auto url = validURL(banner)) {
        image_ = pictureView(*url, this);
        image_->setCornerRadius(cardCornerRadius);
        image_->setRoundedCorners(RoundedCorners::top);
        image_->setEmptyColor(SystemColor::tertiaryFill());
        Accessibility::setTraits(
            image_, {.role = QAccessible::Graphic, .label = [] { return std::string("Profile banner"); }});
    } else {
        symbol_ = symbolView("photo.badge.plus", 40, FontWeight::ultraLight(),
                             SystemColor::secondaryLabel().withAlpha(0.4), this);
    }
}

void BannerView::resizeEvent(QResizeEvent*) {
    if (image_) {
        image_->setGeometry(rect());
    }
    if (symbol_) {
        centre(symbol_, rect());
    }
}

void BannerView::paintEvent(QPaintEvent*) {
    // The picture covers the whole banner and shows its own empty colour, so the gradient belongs
    // to the placeholder only.
    if (image_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // From the lower leading corner to the upper trailing one.
    QLinearGradient gradient(bounds.bottomLeft(), bounds.topRight());
    // Colours are resolved at each paint and not stored, so a repaint after a change of appearance
    // picks up the new ones.
    gradient.setColorAt(0, SystemColor::controlAccent().withAlpha(0.2).resolve(this));
    gradient.setColorAt(0.5, SystemColor::tertiaryFill().resolve(this));
    gradient.setColorAt(1, SystemColor::controlAccent().withAlpha(0.05).resolve(this));
    painter.fillPath(roundedRectPath(bounds, cardCornerRadius, RoundedCorners::top), gradient);
}

// ---- Overlay button ----

OverlayButton::OverlayButton(const std::string& title, const std::string& symbol, QWidget* parent)
    : QPushButton(parent)
    , title_(title) {
    setFlat(true);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOutline(*this, FocusRingOutline::rounded(8));
    setAccessibleName(QString::fromStdString(title));
    setFixedHeight(30);
    symbol_ = SymbolImage::named(symbol, 13, FontWeight::medium());
    // clicked covers the mouse, the Space key and an accessibility press, so the button needs no
    // handlers of its own for them.
    connect(this, &QPushButton::clicked, this, [this] { onPress(); });
}

QSize OverlayButton::sizeHint() const {
    const QFont font = Brand::font(13, FontWeight::medium()).qfont();
    // The leading space is the gap between symbol and title. paintEvent has to measure the same
    // string in the same font, or the content would no longer fit the width asked for here.
    const int text = QFontMetrics(font).horizontalAdvance(QString::fromStdString(" " + title_));
    const int symbol = symbol_ ? int(symbol_->size().width()) : 0;
    // The 24 is 12 of padding on each side: a symbol of 16 and a text of 90 ask for 130. Without a
    // symbol its share is 0.
    return QSize(symbol + text + 24, 30);
}

void OverlayButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QPushButton::enterEvent(event);
}

void OverlayButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void OverlayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    // Pressed wins over hovered: the black is 190 of 255 when down, 170 under the pointer and 153
    // otherwise.
    painter.fillPath(shape, QColor(0, 0, 0, isDown() ? 190 : hovering_ ? 170 : 153));
    painter.setPen(QPen(QColor(255, 255, 255, 51), 1));
    painter.drawPath(shape);
    const QFont font = Brand::font(13, FontWeight::medium()).qfont();
    const QString text = QString::fromStdString(" " + title_);
    const double side = symbol_ ? symbol_->size().width() : 0;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    // Symbol and text are centred as one group. In a button 130 wide with a symbol of 16 and a
    // text of 90, x starts at 12 and the text at 28.
    double x = (width() - side - textWidth) / 2;
    if (symbol_) {
        const QSizeF size = symbol_->size();
        symbol_->paint(painter, QRectF(x, (height() - size.height()) / 2, size.width(), size.height()),
                       QColor(Qt::white));
        x += side;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The 2 extra points are spare room for rounding in the measured text width.
    painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// ---- Avatar ----

AvatarButton::AvatarButton(const std::optional<std::string>& avatar, QWidget* parent)
    : QWidget(parent)
    , disc_(new PaintedLayer(
          [](QPainter& painter, const QWidget& layer) {
              painter.setPen(Qt::NoPen);
              painter.setBrush(SystemColor::tertiaryFill().resolve(&layer));
              painter.drawEllipse(QRectF(layer.rect()));
          },
          this))
    , scrim_(nullptr)
    , ring_(nullptr)
    , badge_(nullptr)
    , animations_(this) {
    // Children made later are drawn above earlier ones, so the order in disc_ matters: first the
    // picture or symbol, then the scrim that darkens it, then the ring over both. Making the
    // picture last would hide the other two.
    if (auto url = validURL(avatar)) {
        image_ = pictureView(*url, disc_);
        image_->setCornerRadius(avatarSide / 2);
        Accessibility::setElement(image_, false);
    } else {
        symbol_ = symbolView("person", 36, FontWeight::regular(), SystemColor::secondaryLabel(), disc_);
    }
    scrim_ = new PaintedLayer(
        [this](QPainter& painter, const QWidget& layer) {
            // The opacity multiplies the brush's own alpha of 71. A full hover darkens by 71 /
            // 255, about 28 percent, and halfway through the fade by about 14.
            painter.setOpacity(scrimAlpha());
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 71));
            painter.drawEllipse(QRectF(layer.rect()));
        },
        disc_);
    ring_ = new PaintedLayer(
        [](QPainter& painter, const QWidget& layer) {
            painter.setBrush(Qt::NoBrush);
            // The line is 4 wide, so moving its path in by 2 puts its outer edge exactly on the
            // layer's bounds.
            painter.setPen(QPen(SystemColor::controlBackground().resolve(&layer), 4));
            painter.drawEllipse(QRectF(layer.rect()).adjusted(2, 2, -2, -2));
        },
        disc_);
    // The badge is a child of the button and not of disc_, so it stays out of the disc's shadow
    // effect.
    badge_ = new PaintedLayer(
        [](QPainter& painter, const QWidget& layer) {
            const QRectF bounds = QRectF(layer.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.setPen(QPen(QColor(255, 255, 255, 51), 1));
            painter.drawEllipse(bounds);
            // If the symbol cannot be had, the badge is still drawn as an empty circle.
            if (auto camera = SymbolImage::named("camera", 13, FontWeight::medium())) {
                const QSizeF size = camera->size();
                camera->paint(painter,
                              QRectF(bounds.center().x() - size.width() / 2,
                                     bounds.center().y() - size.height() / 2, size.width(), size.height()),
                              QColor(Qt::white));
            }
        },
        this);
    auto* shadow = new QGraphicsDropShadowEffect(disc_);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 4);
    // The effect works on disc_ together with its children as one image, so the shadow follows the
    // round outline. disc_ owns the effect from here on.
    disc_->setGraphicsEffect(shadow);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Change avatar"));
    setAccessibleName(QStringLiteral("Change avatar"));
    // With full keyboard access both Tab and a click give the focus, otherwise only a click does.
    // The setting is read once, when the button is made.
    setFocusPolicy(AccessibilitySettings::fullKeyboardAccess() ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusRingOutline(*this, FocusRingOutline::oval());
    setAttribute(Qt::WA_Hover);
    Accessibility::setTraits(this, {.role = QAccessible::Button,
                                    .label = [] { return std::string("Change avatar"); },
                                    .press =
                                        [this] {
                                            press();
                                            return true;
                                        }});
    // A frame of the fade repaints the scrim alone, and its paint function asks scrimAlpha() for
    // the value of the moment.
    animations_.onFrame = [this] { scrim_->update(); };
    // This comes after the layers are made, since the resize it causes places every one of them.
    setFixedSize(int(avatarSide), int(avatarSide));
}

double AvatarButton::scrimAlpha() const {
    // While a fade runs this is its current value. Otherwise it is the resting value given here, 1
    // when hovered and 0 when not.
    return animations_.presentation("scrim", hovering_ ? 1.0 : 0.0);
}

bool AvatarButton::takesPoint(const QPointF& point) const {
    return avatarTakesPoint(point, QRectF(rect()));
}

void AvatarButton::resizeEvent(QResizeEvent*) {
    disc_->setGeometry(rect());
    if (image_) {
        image_->setGeometry(disc_->rect());
    }
    if (symbol_) {
        centre(symbol_, disc_->rect());
    }
    scrim_->setGeometry(disc_->rect());
    ring_->setGeometry(disc_->rect());
    // The other layers are placed in disc_'s coordinates, the badge in the button's. At a side of
    // 112 it starts at 112 - 3 - 30 = 79 both ways and ends at 109.
    badge_->setGeometry(badgeFrame(QRectF(rect())).toRect());
    badge_->raise();
}

bool AvatarButton::event(QEvent* event) {
    // Presses outside the circle and the badge pass to the card beneath.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!takesPoint(mouse->position())) {
            event->ignore();
            return false;
        }
    }
    return QWidget::event(event);
}

void AvatarButton::mousePressEvent(QMouseEvent* event) {
    // Only a left press prepares a click. Other buttons are accepted too, so they do not reach the
    // card, but they have no effect.
    pressedInside_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AvatarButton::mouseMoveEvent(QMouseEvent* event) {
    // QWidget's own handler would let the movement go on to the card during a drag.
    event->accept();
}

void AvatarButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressedInside_;
    // The flag is cleared before press() runs, so no state of this click is left over while its
    // listeners work. The release is tested against the whole square, although the press had to
    // hit the circle or the badge.
    pressedInside_ = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        press();
    }
}

void AvatarButton::keyPressEvent(QKeyEvent* event) {
    const bool space = event->text() == QStringLiteral(" ");
    if (space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AvatarButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void AvatarButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void AvatarButton::setHovering(bool hovering) {
    if (hovering_ == hovering) {
        return;
    }
    // The start value must be read before hovering_ changes, because scrimAlpha() falls back on
    // that flag. It also lets a fade turn round midway: if the pointer leaves at 0.4, the scrim
    // goes from 0.4 to 0 without a jump.
    const double from = scrimAlpha();
    hovering_ = hovering;
    if (motionAllowed(this)) {
        animations_.add(
            "scrim",
            Animation{.keyPath = "scrim", .from = {from}, .to = {hovering ? 1.0 : 0.0}, .duration = 0.15});
    } else {
        // A fade still running would go on supplying its own values, so it is removed and the
        // resting value shows at once.
        animations_.remove("scrim");
    }
    // Without an animation no frame callback follows, so the change needs this repaint.
    scrim_->update();
}

void AvatarButton::press() {
    onPress();
}

// ---- Plan pill ----

PlanPill::PlanPill(const std::string& text, QWidget* parent)
    : QWidget(parent)
    , label_(makeSingleLineLabel(text, Brand::font(12, FontWeight::semibold()), Brand::accentText(), this)) {
    label_->setHorizontalCompressionResistance(750);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->addWidget(label_);
    // The pill keeps the size of its text and padding, and ProfileCardView places it by that size
    // hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlanPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::accent().withAlpha(0.12).resolve(this));
    // Half the height as radius makes both ends half circles, whatever the font's height.
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// ---- Profile card ----

namespace {

// The vertical distances layoutFor() adds up between avatar, name, email and hint, and below the
// hint.
constexpr double nameGap = 20;
constexpr double emailGap = 4;
constexpr double hintGap = 20;
constexpr double bottomInset = 24;

} // namespace

// Children are stacked in the order they are made, which is the order the members are declared in
// and not the order of this list. The banner has to come before the button and the avatar that
// overlap it.
ProfileCardView::ProfileCardView(const SignedInUser& user, QWidget* parent)
    : SurfaceView(parent)
    , banner_(new BannerView(user.banner, this))
    , changeBanner_(new OverlayButton("Change banner", "camera", this))
    , avatar_(new AvatarButton(user.avatar, this))
    , pill_(new PlanPill(planPillText(user.tier), this))
    , name_(makeSingleLineLabel(user.name, Brand::font(24, FontWeight::medium()), SystemColor::label(), this))
    , email_(makeSingleLineLabel(user.email, Brand::font(14, FontWeight::regular()),
                                 SystemColor::secondaryLabel(), this))
    , hint_(
          makeWrappingLabel("Your avatar and banner appear across Korvane. Choose a photo from your computer "
                            "or your library.",
                            Brand::font(14, FontWeight::regular()), SystemColor::secondaryLabel(), this)) {
    setCornerRadius(cardCornerRadius);
    name_->setSelectable(true);
    email_->setSelectable(true);
    changeBanner_->onPress.subscribe(lifetime_, [this] { onChangeBanner(); });
    avatar_->onPress.subscribe(lifetime_, [this] { onChangeAvatar(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Parent layouts call heightForWidth() only when the size policy says so. Without this the
    // wrapped hint could be cut off in a narrow card.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Works from top to bottom, each part starting from the one above. At a width of 600 the banner is
// 187.5 rounded to 188, the avatar starts at 188 - 48 = 140, the name at 140 + 112 + 20 = 272, and
// the text is at most 600 - 64 = 536 wide.
ProfileCardView::Layout ProfileCardView::layoutFor(int width) const {
    Layout layout;
    layout.banner = int(std::round(bannerHeight(width)));
    layout.avatarTop = layout.banner - int(avatarOverlap);
    const int textWidth = std::max(0, width - 2 * int(cardInset));
    // Name and email are as wide as their text plus 2 of spare room, but no wider than the space
    // between the insets.
    layout.name = QRect(int(cardInset), layout.avatarTop + int(avatarSide) + int(nameGap),
                        std::min(textWidth, int(std::ceil(name_->measure(0).width())) + 2),
                        int(std::ceil(name_->measure(0).height())));
    // QRect::bottom() is the last row inside, so 1 is added to reach the first free one. A name at
    // 272 that is 29 high has its bottom at 300, and the email starts at 305.
    layout.email = QRect(int(cardInset), layout.name.bottom() + 1 + int(emailGap),
                         std::min(textWidth, int(std::ceil(email_->measure(0).width())) + 2),
                         int(std::ceil(email_->measure(0).height())));
    // The hint wraps, so its height is measured at the width it will get. A narrower card
    // therefore becomes taller.
    layout.hint = QRect(int(cardInset), layout.email.bottom() + 1 + int(hintGap), textWidth,
                        int(std::ceil(hint_->measure(textWidth).height())));
    layout.height = layout.hint.bottom() + 1 + int(bottomInset);
    return layout;
}

int ProfileCardView::heightForWidth(int width) const {
    return layoutFor(width).height;
}

QSize ProfileCardView::sizeHint() const {
    return QSize(600, heightForWidth(600));
}

QSize ProfileCardView::minimumSizeHint() const {
    // The narrowest card holds the avatar between its two insets: 2 * 32 + 112 = 176.
    return QSize(int(2 * cardInset + avatarSide), heightForWidth(int(2 * cardInset + avatarSide)));
}

void ProfileCardView::resizeEvent(QResizeEvent* event) {
    SurfaceView::resizeEvent(event);
    const int w = width();
    const Layout layout = layoutFor(w);
    banner_->setGeometry(0, 0, w, layout.banner);
    const QSize button = changeBanner_->sizeHint();
    // The button stands 16 from the card's right edge and 16 above the banner's lower edge.
    changeBanner_->setGeometry(w - 16 - button.width(), layout.banner - 16 - button.height(), button.width(),
                               button.height());
    avatar_->move(int(cardInset), layout.avatarTop);
    const int avatarBottom = layout.avatarTop + int(avatarSide);
    const QSize pill = pill_->sizeHint();
    // The pill lines up with the right inset but keeps 16 clear of the avatar, so it never starts
    // before 32 + 112 + 16 = 160. A pill of 90 starts at 478 in a card 600 wide. At 240 it starts
    // at 160 and is cut to 48, and at 176 no room is left and its width is 0.
    const int pillLeft = std::max(w - int(cardInset) - pill.width(), int(cardInset + avatarSide + 16));
    pill_->setGeometry(pillLeft, avatarBottom - 4 - pill.height(),
                       std::max(0, std::min(pill.width(), w - int(cardInset) - pillLeft)), pill.height());
    name_->setGeometry(layout.name);
    email_->setGeometry(layout.email);
    hint_->setGeometry(layout.hint);
}

// ---- Memory card ----

MemoryCardView::MemoryCardView(const std::string& memory,
                               const std::optional<std::chrono::system_clock::time_point>& generatedAt,
                               QWidget* parent)
    : SurfaceView(parent)
    , body_(makeWrappingLabel(memory, Brand::font(14, FontWeight::regular()), SystemColor::secondaryLabel(),
                              this)) {
    setCornerRadius(cardCornerRadius);
    body_->setSelectable(true);
    auto* eyebrow = new Label({}, this);
    eyebrow->setAttributedText(eyebrowAttributedString("Your photography", Brand::accentText()));
    auto* title = makeSingleLineLabel("Photography memory", Brand::font(18, FontWeight::semibold()),
                                      SystemColor::label(), this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(cardInset), int(cardInset), int(cardInset), int(cardInset));
    // The spacing is 0, so the gaps are exactly the ones added between the rows below.
    stack->setSpacing(0);
    stack->addWidget(eyebrow, 0, Qt::AlignLeft);
    stack->addSpacing(8);
    stack->addWidget(title, 0, Qt::AlignLeft);
    stack->addSpacing(12);
    // Without an alignment the text takes the full width and wraps there, while the other rows
    // keep their own width at the left.
    stack->addWidget(body_);
    // The date is formatted once, with the time zone and locale in force when the card is made.
    // Without a date neither the line nor the gap above it is added.
    if (auto text = memoryDateText(generatedAt, Text::TimeZone::current(), Text::Locale::current())) {
        date_ = makeSingleLineLabel(*text, Brand::font(12, FontWeight::regular()),
                                    SystemColor::secondaryLabel(), this);
        stack->addSpacing(20);
        stack->addWidget(date_, 0, Qt::AlignLeft);
    }
}

} // namespace korvane
