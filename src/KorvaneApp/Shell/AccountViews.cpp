/*
 * Draws the signed-in account as a clickable row and as a menu header, both built around the same
 * avatar widget. The row can be given a new user, or none, through update(), while the header
 * reads its user once in the constructor. Hover, press and open states are kept as flags, and each
 * change asks for a repaint, in which the row's fill is worked out afresh. Painted colours are
 * resolved against the widget during painting rather than stored. Child widgets are created with
 * their view as parent, which deletes them with it.
 */
#include "KorvaneApp/Shell/AccountViews.h"

#include "KorvaneApp/App/AccountActions.h"
#include "KorvaneApp/Shell/ShellSymbols.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

// The Ignored horizontal policy keeps a long text from widening its row: the layout disregards the
// label's preferred width and the text is truncated to the room it gets. Such a label needs a
// stretch factor or a column of its own to get that room.
Label* makeLabel(const std::string& text, const Font& font, const DynamicColor& colour, QWidget* parent,
                 Label::LineBreakMode mode = Label::LineBreakMode::byTruncatingTail) {
    auto* label = makeSingleLineLabel(text, font, colour, parent);
    label->setLineBreakMode(mode);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

ImageView* makeChevron(QWidget* parent) {
    auto* chevron = new ImageView(parent);
    chevron->setImage(shellSymbol("chevron.up.chevron.down", 10));
    chevron->setTint(SystemColor::tertiaryLabel());
    chevron->setFixedSize(12, 14);
    return chevron;
}

// A pill with the plan's name in capitals. Its fixed size policy holds it at its preferred size,
// so in a narrow header the user's name beside it is what gets shortened.
class PlanBadge final : public QWidget {
public:
    PlanBadge(const std::string& plan, QWidget* parent)
        : QWidget(parent)
        , label_(new Label(QString::fromStdString(plan).toUpper().toStdString(), this)) {
        label_->setFont(Brand::monoFont(9.5, FontWeight::semibold()));
        label_->setTextColor(Brand::accentText());
        auto* stack = new QHBoxLayout(this);
        stack->setContentsMargins(5, 1, 5, 1);
        stack->addWidget(label_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::accent().withAlpha(0.16).resolve(this));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }

private:
    Label* label_;
};

} // namespace

AccountAvatarView::AccountAvatarView(int diameter, QWidget* parent)
    : QWidget(parent)
    , diameter_(diameter)
    , picture_(new RemoteImageView(this)) {
    setFixedSize(diameter, diameter);
    // Set once and outside a layout, which is enough because the avatar's size is fixed on the
    // line before.
    picture_->setGeometry(rect());
    picture_->setCornerRadius(diameter / 2.0);
    // Clear until the picture arrives, so the letter beneath shows meanwhile.
    picture_->setEmptyColor(DynamicColor(QColor(Qt::transparent)));
    // A click on the picture goes to the avatar instead, which doesn't handle it, and so on to the
    // parent, such as the account row.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_->hide();
}

// Hides QWidget::update(), so a repaint has to be requested by its qualified name. No user or an
// empty name leaves no initial, and an empty avatar text counts as no avatar. The source is set in
// either case, so that switching to a user without an avatar doesn't keep the former one.
void AccountAvatarView::update(const std::optional<SignedInUser>& user) {
    initial_ = user && !user->name.empty() ? QString::fromStdString(user->name).left(1).toUpper() : QString();
    const std::optional<std::string> avatar =
        user && user->avatar && !user->avatar->empty() ? user->avatar : std::nullopt;
    picture_->setSource(avatar ? std::optional(RemoteImageView::Source{.url = avatar}) : std::nullopt);
    picture_->setVisible(avatar.has_value());
    QWidget::update();
}

void AccountAvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 0.5 wide and centred on the circle's edge, so it reaches 0.25 beyond it. The
    // inset of 0.25 keeps it inside the widget instead of being clipped.
    const QRectF circle = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setBrush(Brand::accent().withAlpha(0.16).resolve(this));
    painter.setPen(QPen(SystemColor::label().withAlpha(0.1).resolve(this), 0.5));
    painter.drawEllipse(circle);
    if (initial_.isEmpty()) {
        return;
    }
    // The letter scales with the circle: a diameter of 30 gives 12.6, rounded to 13, and 36 gives
    // 15.12, rounded to 15.
    QFont font = Brand::font(std::round(diameter_ * 0.42), FontWeight::semibold()).qfont();
    painter.setFont(font);
    painter.setPen(Brand::accentText().resolve(this));
    painter.drawText(QRectF(rect()).translated(0, 0.5), Qt::AlignCenter, initial_);
}

AccountRowView::AccountRowView(QWidget* parent)
    : QWidget(parent)
    , avatar_(new AccountAvatarView(30, this))
    , name_(makeLabel({}, Brand::font(13, FontWeight::medium()), SystemColor::label(), this))
    , plan_(makeLabel({}, Brand::font(11, FontWeight::regular()), SystemColor::secondaryLabel(), this)) {
    setObjectName(QStringLiteral("KorvaneAccountRow"));
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(name_);
    text->addWidget(plan_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 7, 10, 7);
    row->setSpacing(9);
    row->addWidget(avatar_, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    ImageView* chevron = makeChevron(this);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // One element for assistive technology: a button that opens a menu, pressed as a click is.
    for (QWidget* part : std::initializer_list<QWidget*>{avatar_, name_, plan_, chevron}) {
        Accessibility::setElement(part, false);
    }
    Accessibility::setTraits(this, {.role = QAccessible::ButtonMenu, .press = [this] {
                                        if (onClick) {
                                            onClick();
                                        }
                                        return true;
                                    }});
    // Lets the row take focus by Tab as well as by click; without focus, keyPressEvent() would not
    // be called.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Account"));
    setAttribute(Qt::WA_Hover);
    // Puts the row in its signed-out state, with an empty name and "Free plan", until a user is
    // passed in.
    update(std::nullopt);
}

// The accessible name is put together from the two labels, so their texts must be set first.
void AccountRowView::update(const std::optional<SignedInUser>& user) {
    avatar_->update(user);
    name_->setText(user ? user->name : std::string());
    plan_->setText((user ? user->planName() : std::string("Free")) + " plan");
    setAccessibleName(QString::fromStdString(name_->text() + ", " + plan_->text()));
    setAccessibleDescription(QStringLiteral("Profile, Settings and Sign Out"));
}

std::string AccountRowView::nameText() const {
    return name_->text();
}
std::string AccountRowView::planText() const {
    return plan_->text();
}

// The row never changes this flag itself, not even on a click; the caller has to report both the
// opening and the closing.
void AccountRowView::setOpen(bool open) {
    open_ = open;
    QWidget::update();
}

// Open or pressed takes precedence over hovering, so moving the pointer away from an open row
// doesn't dim it. A result of 0 makes paintEvent() draw nothing.
double AccountRowView::backgroundAlpha() const {
    if (open_ || pressed_) {
        return 0.1;
    }
    return hovering_ ? 0.06 : 0;
}

void AccountRowView::paintEvent(QPaintEvent*) {
    const double alpha = backgroundAlpha();
    if (alpha <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColor::label().withAlpha(alpha).resolve(this));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void AccountRowView::enterEvent(QEnterEvent*) {
    hovering_ = true;
    QWidget::update();
}
void AccountRowView::leaveEvent(QEvent*) {
    hovering_ = false;
    QWidget::update();
}
// Accepting the press makes the row the receiver of the matching release, even if the pointer has
// left it by then.
void AccountRowView::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    event->accept();
    QWidget::update();
}
// A release outside the row cancels the click. pressed_ is cleared before onClick runs, so a
// handler that runs an event loop of its own, as a modal menu does, doesn't leave the row marked
// as pressed.
void AccountRowView::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    QWidget::update();
    if (rect().contains(event->position().toPoint()) && onClick) {
        onClick();
    }
}
// The activating keys are consumed even when no handler is set; other keys go to QWidget, which
// leaves them for the parent.
void AccountRowView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onClick) {
            onClick();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

AccountMeterView::AccountMeterView(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(4);
}

// Keeps the value as given, so fraction() may return more than 1; fillRect() does the limiting.
void AccountMeterView::setFraction(double fraction) {
    fraction_ = fraction;
    update();
}

QRectF AccountMeterView::fillRect() const {
    // Written as a negated comparison so that NaN, for which any comparison is false, also gives
    // an empty fill.
    if (!(fraction_ > 0)) {
        return {};
    }
    const double fraction = std::min(fraction_, 1.0);
    const QRectF bounds(rect());
    // The minimum width equals the height, so the rounded ends have room. On a bar 200 wide and 4
    // high, 0.5 fills 100, 0.01 would fill 2 but is raised to 4, and 1.3 is limited to 200.
    return QRectF(bounds.topLeft(),
                  QSizeF(std::max(fraction * bounds.width(), bounds.height()), bounds.height()));
}

QColor AccountMeterView::fillColor() const {
    // Uses the unlimited fraction, so usage above the quota is orange too.
    return (fraction_ >= 0.9 ? SystemColor::orange() : Brand::accent()).resolve(this);
}

void AccountMeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(SystemColor::quaternaryLabel().resolve(this));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const QRectF fill = fillRect();
    if (fill.isEmpty()) {
        return;
    }
    painter.setBrush(fillColor());
    painter.drawRoundedRect(fill, radius, radius);
}

AccountMenuHeaderView::AccountMenuHeaderView(const SignedInUser& user, int width, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(width);
    auto* avatar = new AccountAvatarView(36, this);
    avatar->update(user);
    auto* name = makeLabel(user.name, Brand::font(13, FontWeight::semibold()), SystemColor::label(), this);
    auto* badge = new PlanBadge(user.planName(), this);
    // Cutting in the middle keeps both the start of the address and the end of its domain
    // readable.
    email_ = makeLabel(user.email, Brand::font(11.5, FontWeight::regular()), SystemColor::secondaryLabel(),
                       this, Label::LineBreakMode::byTruncatingMiddle);
    email_->setVisible(!user.email.empty());
    const StorageUsage usage = formatStorageUsage(user.storageUsedBytes, user.storageQuotaBytes);
    storage_ = makeLabel(usage.text, Brand::tabularFont(11, FontWeight::regular()),
                         SystemColor::secondaryLabel(), this);
    meter_ = new AccountMeterView(this);
    meter_->setFraction(usage.fraction);
    // Without a quota of at least one byte there is no share to show, so the bar is hidden and the
    // usage text stands alone.
    meter_->setVisible(user.storageQuotaBytes >= 1);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(name, 1);
    nameRow->addWidget(badge, 0, Qt::AlignVCenter);
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(2);
    textColumn->addLayout(nameRow);
    textColumn->addWidget(email_);
    auto* identity = new QHBoxLayout;
    identity->setSpacing(10);
    identity->addWidget(avatar, 0, Qt::AlignVCenter);
    identity->addLayout(textColumn, 1);
    auto* storage = new QVBoxLayout;
    storage->setSpacing(5);
    storage->addWidget(storage_);
    storage->addWidget(meter_);
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(16, 6, 16, 8);
    content->setSpacing(12);
    content->addLayout(identity);
    content->addLayout(storage);
    // Runs once the whole layout is filled, as the height follows from the contents while the
    // width is already fixed.
    adjustSize();

    // Reads the whole header as one phrase. Empty parts are left out, so a user without an e-mail
    // gets no doubled comma.
    QStringList parts;
    for (const std::string& part : {user.name, user.planName() + " plan", user.email, usage.text}) {
        if (!part.empty()) {
            parts << QString::fromStdString(part);
        }
    }
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false whenever
// the header is not on screen, even for a user with an e-mail.
bool AccountMenuHeaderView::showsEmail() const {
    return !email_->isHidden();
}

std::string AccountMenuHeaderView::storageText() const {
    return storage_->text();
}

} // namespace korvane
