/*
 * Builds the controls of an options card: pressable rows and segments, the plain pieces set among
 * them, and a list that fades at its bottom edge. Rows and segments share one base, which turns
 * mouse, key and assistive presses into a click and so into onPress, and which keeps the hover,
 * focus ring and dimmed looks. A press does not change the on state here: the owner listens to
 * onPress or the track's onSelect and gives the new state back through showOn, or through setOn
 * followed by refreshState. That refresh carries the state into icon, switch or text colour, while
 * the fill is worked out at each paint.
 */
#include "KorvaneApp/AssistantScreen/TobrinOptionsControls.h"

#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureControls.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The layout is installed on the owner as it is made, so the owner must not have one yet. Only the
// sides get margins, because the owners here fix their own heights and centre what they add.
QHBoxLayout* makeRowStack(QWidget* owner, int spacing, int leading, int trailing) {
    auto* stack = new QHBoxLayout(owner);
    stack->setContentsMargins(leading, 0, trailing, 0);
    stack->setSpacing(spacing);
    return stack;
}

// The width stays 18 with or without an image, so the title of a radio or check row does not move
// when its tick comes and goes. In a row with a margin of 10 and a spacing of 10 the title starts
// at 10 + 18 + 10 = 38.
ImageView* makeIcon(QWidget* parent) {
    auto* icon = new ImageView(parent);
    icon->setFixedWidth(18);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(icon, false);
    return icon;
}

// Labels and icons inside a control never take the mouse, so the control is one target.
void passMouseThrough(QWidget* view) {
    // Without this a click on the label would reach the label first, and the hand cursor and
    // pressed look belong to the control below it. The view is also hidden from assistive
    // technology, since the control speaks for its parts.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(view, false);
}

} // namespace

// ---- the base control

TobrinOptionControl::TobrinOptionControl(double cornerRadius, QWidget* parent)
    : QAbstractButton(parent)
    , cornerRadius_(cornerRadius)
    , hover_(this, HoverTracker::Options{.activeAlways = true}, [this](bool hovering) {
        if (hovering_ == hovering) {
            return;
        }
        hovering_ = hovering;
        update();
    }) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Mouse clicks, the key handler and the assistive press all end in the clicked signal, so this
    // one connection is enough to raise onPress once for each of them.
    connect(this, &QAbstractButton::clicked, this, [this] { onPress(); });
}

TobrinOptionControl::~TobrinOptionControl() = default;

void TobrinOptionControl::refreshState() {
    update();
}

// Compares with the stored state, so a setOn with the same value just before makes this return
// without refreshing. After setOn, call refreshState instead.
void TobrinOptionControl::showOn(bool on) {
    if (isOn_ == on) {
        return;
    }
    isOn_ = on;
    refreshState();
}

// The label and the checked state are functions read when asked for, so later changes of isOn need
// no new call here. They refer to this control, and the traits are set on the same control.
void TobrinOptionControl::describe(QAccessible::Role role, std::function<std::string()> label,
                                   bool checkable) {
    AccessibilityTraits traits;
    traits.role = role;
    traits.label = std::move(label);
    if (checkable) {
        traits.checked = [this] { return isOn(); };
    }
    // click() does nothing on a disabled button; the check is here so that the caller is told
    // false rather than a success that never happened.
    traits.press = [this] {
        if (!isEnabled()) {
            return false;
        }
        click();
        return true;
    };
    Accessibility::setTraits(this, std::move(traits));
}

// The pending flag covers a focus that arrives later, for instance when the window becomes active:
// the focus event then carries another reason than Tab, and the flag still makes the ring show.
void TobrinOptionControl::takeKeyboardFocus() {
    keyboardFocusPending_ = true;
    setFocus(Qt::TabFocusReason);
    // A control that already has the focus gets no new focus event from setFocus, so the ring has
    // to be turned on here. When the event did arrive, focusInEvent has set ringShown_ and this is
    // skipped.
    if (hasFocus() && !ringShown_) {
        keyboardFocusPending_ = false;
        ringShown_ = true;
        update();
    }
}

QColor TobrinOptionControl::fillColor() const {
    const AppearanceName appearance = Appearance::effective(this);
    const QColor base = isOn_ ? onFill_.resolve(appearance) : QColor(Qt::transparent);
    // A disabled control keeps the fill of its on state but gets no hover or press tint, even with
    // the pointer resting on it.
    if (!isEnabled()) {
        return base;
    }
    return interactionTint(base, hovering_, isDown(), appearance);
}

void TobrinOptionControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    painter.fillPath(shape, fillColor());
    if (ringShown_) {
        // The 2-pt pen is centred on its path, so the path is inset by 1 and its radius reduced by
        // 1 to keep the whole ring inside the widget. For a corner radius of 10 the path has
        // radius 9 and the stroke covers 8 to 10, which meets the outer corner exactly.
        QPainterPath ring;
        ring.addRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius_ - 1, cornerRadius_ - 1);
        painter.setPen(QPen(TobrinPalette::accent().resolve(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
}

void TobrinOptionControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key sends repeats. They are accepted but do not click, so holding Return on a
        // toggle cannot flip it again and again.
        if (!event->isAutoRepeat()) {
            click();
        }
        event->accept();
        return;
    case Qt::Key_Down:
        // Moves along the same focus chain as Tab and with a Tab reason, so the ring appears on
        // the control that receives the focus.
        focusNextPrevChild(true);
        event->accept();
        return;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        event->accept();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void TobrinOptionControl::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Focus from a mouse click has another reason and hides the ring. The pending flag is used up
    // here, so it vouches for one focus only.
    const bool fromKeyboard = keyboardFocusPending_ || event->reason() == Qt::TabFocusReason ||
                              event->reason() == Qt::BacktabFocusReason;
    keyboardFocusPending_ = false;
    if (fromKeyboard != ringShown_) {
        ringShown_ = fromKeyboard;
        update();
    }
    if (ringShown_) {
        // Keyboard focus can land on a row scrolled out of sight. Only the nearest scroll area is
        // moved; focus by mouse skips this, as what was clicked is already under the pointer.
        for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(above)) {
                scroll->ensureWidgetVisible(this, 0, 0);
                break;
            }
        }
    }
}

void TobrinOptionControl::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    // Drops a request that never led to a focus event, so that a later click is not taken for
    // keyboard focus.
    keyboardFocusPending_ = false;
    if (ringShown_) {
        ringShown_ = false;
        update();
    }
}

void TobrinOptionControl::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Qt also sends this event when an ancestor is enabled or disabled, so disabling a whole card
    // dims each control in it.
    if (event->type() == QEvent::EnabledChange) {
        followEnabled();
    }
}

// Colours are resolved while painting and not stored, so a repaint is all that a change of
// appearance needs.
bool TobrinOptionControl::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QAbstractButton::event(event);
}

// The effect dims the control together with its child labels and icons, which a paler fill alone
// would not do. The widget owns its effect: setting a new one or null deletes the one before, so
// dim must not be kept or deleted elsewhere.
void TobrinOptionControl::followEnabled() {
    if (isEnabled()) {
        setCursor(Qt::PointingHandCursor);
        setGraphicsEffect(nullptr);
    } else {
        unsetCursor();
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(alphaValue());
        setGraphicsEffect(dim);
    }
    update();
}

// ---- rows

TobrinOptionRow::TobrinOptionRow(Kind kind, std::optional<std::string> symbol, const std::string& title,
                                 std::optional<std::string> subtitle, std::optional<std::string> badge,
                                 QWidget* parent)
    : TobrinOptionControl(10, parent)
    , kind_(kind)
    , symbol_(std::move(symbol))
    , title_(title)
    , badgeText_(std::move(badge))
    , row_(makeRowStack(this, 10, 10, 10))
    , titleLine_(new QHBoxLayout)
    , icon_(makeIcon(this))
    , titleLabel_(makeSingleLineLabel(title, Brand::font(13, FontWeight::regular()), TobrinPalette::ink())) {
    // Made only for toggle rows and null for the other kinds, so users of toggle() must check it.
    // It has no parent until the layout takes it in below.
    if (kind_.kind == Kind::Case::toggle) {
        toggle_ = new TobrinSwitchView;
    }

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->setContentsMargins(0, 0, 0, 0);
    titleLine_->setSpacing(0);
    titleLine_->setContentsMargins(0, 0, 0, 0);
    titleLine_->addWidget(titleLabel_, 1);
    passMouseThrough(titleLabel_);
    text->addLayout(titleLine_);
    if (subtitle) {
        auto* sub = makeSingleLineLabel(*subtitle, Brand::font(12, FontWeight::regular()),
                                        TobrinPalette::inkTertiary());
        passMouseThrough(sub);
        text->addWidget(sub);
        // The subtitle label is hidden from assistive technology, so its text is passed on as the
        // description of the row.
        setAccessibleDescription(QString::fromStdString(*subtitle));
    }

    row_->addWidget(icon_, 0, Qt::AlignVCenter);
    row_->addLayout(text, 1);
    if (kind_.kind == Kind::Case::action && kind_.chevron) {
        auto* chevron = makeIcon(this);
        chevron->setFixedWidth(10);
        chevron->setImage(SymbolImage::named("chevron.right", 10, FontWeight::semibold()));
        chevron->setTint(TobrinPalette::inkTertiary());
        row_->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    if (toggle_) {
        passMouseThrough(toggle_);
        row_->addWidget(toggle_, 0, Qt::AlignVCenter);
    }
    if (badgeText_) {
        badge_ = new TobrinTagView(*badgeText_, false);
        passMouseThrough(badge_);
        row_->addWidget(badge_, 0, Qt::AlignVCenter);
    }

    const bool listed = kind_.kind == Kind::Case::radio || kind_.kind == Kind::Case::check;
    // A subtitle decides first: a radio row with one is 46 tall, without one 30, and an action or
    // toggle row without one is 32.
    setFixedHeight(subtitle ? 46 : listed ? 30 : 32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const QAccessible::Role role = kind_.kind == Kind::Case::action  ? QAccessible::Button
                                   : kind_.kind == Kind::Case::radio ? QAccessible::RadioButton
                                                                     : QAccessible::CheckBox;
    describe(
        role, [this] { return accessibilityLabel(); }, kind_.kind != Kind::Case::action);
    // Gives the icon its first look. Called from a constructor, this reaches the version of this
    // class and not an override in a class derived from it.
    refreshState();
}

TobrinOptionRow::~TobrinOptionRow() = default;

// The badge is hidden from assistive technology and so is spoken as part of the label: the title
// "Model" with the badge "New" gives "Model, New".
std::string TobrinOptionRow::accessibilityLabel() const {
    return badgeText_ ? title_ + ", " + *badgeText_ : title_;
}

void TobrinOptionRow::setCommandTitle(const CommandTitle& title) {
    titleLabel_->setFont(Brand::monoFont(12, FontWeight::regular()));
    titleLabel_->setTextColor(TobrinPalette::accentInk());
    titleLabel_->setText(title.command);
    titleLabel_->setHorizontalCompressionResistance(750);
    // The name label is made on the first call and reused afterwards, so the titles can be changed
    // repeatedly without adding labels. The stretch moves from the command to the name, which puts
    // the name right beside the command and gives it the spare width.
    if (!nameLabel_) {
        nameLabel_ =
            makeSingleLineLabel({}, Brand::font(13, FontWeight::regular()), TobrinPalette::inkSecondary());
        passMouseThrough(nameLabel_);
        titleLine_->setStretch(0, 0);
        titleLine_->addWidget(nameLabel_, 1);
    }
    // The title line has no spacing of its own; these two spaces are the gap between command and
    // name.
    nameLabel_->setText("  " + title.name);
}

void TobrinOptionRow::refreshState() {
    TobrinOptionControl::refreshState();
    switch (kind_.kind) {
    case Kind::Case::radio:
    case Kind::Case::check:
        // These two kinds use the leading place for the tick, so a symbol passed to the
        // constructor is not shown for them.
        showsCheckmark_ = isOn();
        icon_->setImage(isOn() ? SymbolImage::named("checkmark", 11, FontWeight::semibold()) : std::nullopt);
        icon_->setTint(TobrinPalette::accent());
        break;
    case Kind::Case::toggle:
        icon_->setImage(symbol_ ? SymbolImage::named(*symbol_, 14) : std::nullopt);
        icon_->setTint(isOn() ? TobrinPalette::accent() : TobrinPalette::inkSecondary());
        // The switch is touched only when it disagrees with the row, so a refresh for another
        // reason does not disturb a slide under way. setOn comes before placeKnob, which reads the
        // new state to find the knob's end.
        if (toggle_ && toggle_->isOn() != isOn()) {
            toggle_->setOn(isOn());
            toggle_->update();
            toggle_->placeKnob(true);
        }
        break;
    case Kind::Case::action:
        icon_->setImage(symbol_ ? SymbolImage::named(*symbol_, 14) : std::nullopt);
        icon_->setTint(TobrinPalette::inkSecondary());
        break;
    }
}

// ---- the switch

TobrinSwitchView::TobrinSwitchView(QWidget* parent)
    : QWidget(parent)
    , animations_(this) {
    setFixedSize(30, 18);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setElement(this, false);
}

TobrinSwitchView::~TobrinSwitchView() = default;

void TobrinSwitchView::placeKnob(bool animated) {
    // The drawn position is read before placedX_ changes, so a switch turned back in mid-slide
    // starts from where the knob is seen. Turned off at 8 on the way from 2 to 14, it slides from
    // 8 to 2 without a jump.
    const double from = shownKnobX();
    placedX_ = knobX();
    if (animated && motionAllowed(this) && from != placedX_) {
        Animation slide;
        slide.keyPath = "knob";
        slide.from = {from};
        slide.to = {placedX_};
        slide.duration = 0.15;
        animations_.add("knob", std::move(slide));
    } else {
        animations_.remove("knob");
    }
    update();
}

double TobrinSwitchView::shownKnobX() const {
    return animations_.presentation("knob", placedX_);
}

bool TobrinSwitchView::isSliding() const {
    return animations_.contains("knob");
}

// The track takes its new colour at once; only the position of the knob is animated.
QColor TobrinSwitchView::trackColor() const {
    return (isOn_ ? TobrinPalette::accent() : TobrinPalette::lineStrong()).resolve(this);
}

QColor TobrinSwitchView::knobColor() const {
    const AppearanceName appearance = Appearance::effective(this);
    if (isOn_) {
        return TobrinPalette::onAccent().resolve(appearance);
    }
    return Brand::isDark(appearance) ? TobrinPalette::inkSecondary().resolve(appearance)
                                     : TobrinPalette::raised().resolve(appearance);
}

double TobrinSwitchView::knobShadowOpacity() const {
    return !isOn_ && !Brand::isDark(Appearance::effective(this)) ? 0.22 : 0;
}

void TobrinSwitchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(QRectF(0, 0, 30, 18), 9, 9);
    // The knob keeps 2 pt of track around it at both ends: on, it covers 14 to 28 of the 30, and
    // off, 2 to 16.
    const QRectF knob(shownKnobX(), 2, 14, 14);
    if (const double shadow = knobShadowOpacity(); shadow > 0) {
        QColor dark(Qt::black);
        dark.setAlphaF(shadow);
        painter.setBrush(dark);
        // Drawn first so that the knob covers its middle. For a knob at x 2 the shadow covers 1.5
        // to 16.5 across and 2 to 17 down, so it shows half a point at each side and one point
        // below, and does not rise above the knob.
        painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    painter.setBrush(knobColor());
    painter.drawEllipse(knob);
}

// ---- segments

TobrinSegment::TobrinSegment(const std::string& title, double height, QWidget* parent)
    : TobrinOptionControl(height / 2, parent)
    , label_(
          makeSingleLineLabel(title, Brand::font(12, FontWeight::medium()), TobrinPalette::inkSecondary())) {
    // The radius passed to the base is half the height, which makes the ends round: a segment 22
    // tall gets a radius of 11.
    label_->setAlignment(Label::Alignment::center);
    label_->setHorizontalCompressionResistance(1000);
    passMouseThrough(label_);
    auto* stack = makeRowStack(this, 0, 10, 10);
    stack->addWidget(label_, 0, Qt::AlignVCenter);
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnFill(TobrinPalette::lineStrong());
    describe(
        QAccessible::RadioButton, [title] { return title; }, true);
}

void TobrinSegment::refreshState() {
    TobrinOptionControl::refreshState();
    label_->setTextColor(isOn() ? TobrinPalette::ink() : TobrinPalette::inkSecondary());
}

void TobrinSegment::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
        // Only reports the wish to step, since a segment does not know its neighbours; the track
        // works out the target. The key is accepted at the ends too, so it goes no further when
        // there is nowhere to step.
        onStep(event->key() == Qt::Key_Right ? 1 : -1);
        event->accept();
        return;
    }
    TobrinOptionControl::keyPressEvent(event);
}

TobrinSegmentedTrack::TobrinSegmentedTrack(QWidget* parent)
    : QWidget(parent)
    , stack_(new QHBoxLayout(this)) {
    stack_->setContentsMargins(2, 2, 2, 2);
    stack_->setSpacing(0);
    stack_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Room for segments 22 tall and the margin of 2 above and below.
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping;
    traits.label = [] { return TobrinTexts::text("tobrinStudio.effort"); };
    Accessibility::setTraits(this, std::move(traits));
}

TobrinSegmentedTrack::~TobrinSegmentedTrack() = default;

// Replaces all the segments. The old ones are deleted at once, so pointers taken from pills()
// before are no longer valid. The new ones start off, and the owner has to turn the selected one
// on.
void TobrinSegmentedTrack::setSegments(const std::vector<std::string>& titles) {
    for (TobrinSegment* old : pills_) {
        delete old;
    }
    pills_.clear();
    pillsLifetime_ = std::make_unique<Lifetime>();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* segment = new TobrinSegment(titles[i], 22, this);
        // The index is captured by value and fits this set of segments only. The subscriptions
        // hang on pillsLifetime_, which is renewed with the set.
        segment->onPress.subscribe(*pillsLifetime_, [this, i] { onSelect(i); });
        segment->onStep.subscribe(*pillsLifetime_, [this, segment](int by) { step(segment, by); });
        pills_.push_back(segment);
        stack_->addWidget(segment);
    }
    adjustSize();
}

void TobrinSegmentedTrack::step(TobrinSegment* from, int by) {
    const auto found = std::find(pills_.begin(), pills_.end(), from);
    if (found == pills_.end() || !from->isEnabled()) {
        return;
    }
    // The subtraction is signed, so a step back from the first segment gives -1 and is caught
    // below instead of wrapping to a huge index. With three segments, a step forward from index 2
    // gives 3 and is dropped as well.
    const auto target = (found - pills_.begin()) + by;
    if (target < 0 || target >= std::ptrdiff_t(pills_.size())) {
        return;
    }
    // The track reports the selection and marks nothing itself. The focus follows as keyboard
    // focus, so the ring moves along and the next arrow key starts from the new segment.
    onSelect(std::size_t(target));
    pills_[std::size_t(target)]->takeKeyboardFocus();
}

void TobrinSegmentedTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TobrinPalette::line().resolve(this), 1));
    painter.setBrush(TobrinPalette::canvas().resolve(this));
    // Half a point of inset keeps the 1-pt outline inside the widget, and 12.5 is half of the
    // remaining height of 25.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12.5, 12.5);
}

TobrinEffortRow::TobrinEffortRow(QWidget* parent)
    : QWidget(parent)
    , track_(new TobrinSegmentedTrack) {
    auto* stack = makeRowStack(this, 10, 10, 10);
    auto* icon = makeIcon(this);
    icon->setImage(SymbolImage::named("gauge.with.dots.needle.50percent", 14));
    icon->setTint(TobrinPalette::inkSecondary());
    auto* label = makeSingleLineLabel(TobrinTexts::text("tobrinStudio.effort"),
                                      Brand::font(13, FontWeight::regular()), TobrinPalette::ink());
    // The track announces the same text as its group label, so the word would otherwise be read
    // twice.
    Accessibility::setElement(label, false);
    stack->addWidget(icon, 0, Qt::AlignVCenter);
    stack->addWidget(label, 1, Qt::AlignVCenter);
    stack->addWidget(track_, 0, Qt::AlignVCenter);
    setFixedHeight(38);
}

// ---- header, note, divider

TobrinOptionsHeader::TobrinOptionsHeader(const std::string& title, std::optional<std::string> keyHint,
                                         QWidget* parent)
    : QWidget(parent)
    , title_(makeSingleLineLabel(QString::fromStdString(title).toUpper().toStdString(),
                                 Brand::monoFont(10.5, FontWeight::medium()), TobrinPalette::inkTertiary())) {
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(10, 8, 10, 4);
    stack->setSpacing(8);
    stack->addWidget(title_, 0, Qt::AlignVCenter);
    stack->addStretch(1);
    // Without a hint no box is made and keyHintLabel() stays null.
    if (keyHint) {
        auto* box = new SurfaceView;
        box->setFillColor(std::nullopt);
        box->setStrokeColor(TobrinPalette::lineStrong());
        box->setCornerRadius(5);
        box->setFixedSize(18, 18);
        Accessibility::setElement(box, false);
        hint_ = new Label(*keyHint);
        hint_->setFont(Brand::monoFont(10.5, FontWeight::medium()));
        hint_->setTextColor(TobrinPalette::inkSecondary());
        hint_->setAlignment(Label::Alignment::center);
        auto* inBox = new QHBoxLayout(box);
        inBox->setContentsMargins(0, 0, 0, 0);
        inBox->addWidget(hint_, 0, Qt::AlignCenter);
        stack->addWidget(box, 0, Qt::AlignVCenter);
    }
    setFixedHeight(30);
}

TobrinOptionsNote::TobrinOptionsNote(QWidget* parent)
    : QWidget(parent)
    , spinner_(new SpinnerView(16, 3.5, 7, 1.6, 8))
    , label_(makeSingleLineLabel({}, Brand::font(12, FontWeight::regular()), TobrinPalette::inkTertiary())) {
    auto* stack = makeRowStack(this, 10, 10, 10);
    // The box is as wide as the icons of the rows, so the note's text lines up with their titles.
    // Its size is fixed, so the text stays in place when the spinner is hidden.
    auto* box = new QWidget;
    box->setFixedSize(18, 18);
    auto* inBox = new QHBoxLayout(box);
    inBox->setContentsMargins(0, 0, 0, 0);
    inBox->addWidget(spinner_, 0, Qt::AlignCenter);
    stack->addWidget(box, 0, Qt::AlignVCenter);
    stack->addWidget(label_, 1, Qt::AlignVCenter);
    setFixedHeight(30);
}

TobrinHairline::TobrinHairline(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
}

void TobrinHairline::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), TobrinPalette::line().resolve(this));
}

TobrinOptionsDivider::TobrinOptionsDivider(QWidget* parent)
    : QWidget(parent)
    , line_(new TobrinHairline) {
    auto* stack = new QVBoxLayout(this);
    // Margins of 5 above and below the 1-pt line make up the fixed height of 11.
    stack->setContentsMargins(10, 5, 10, 5);
    stack->addWidget(line_);
    setFixedHeight(11);
    Accessibility::setElement(this, false);
}

// ---- the fading list

// Painted over the list's bottom edge in the card's own colour: the rows below it fade out.
class TobrinFadingScrollView::Fade final : public QWidget {
public:
    using QWidget::QWidget;
    // Hides QWidget::height() for this class: inside it and through fade_, the name means this
    // constant and not the widget's present height.
    static constexpr int height = 22;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor surface = TobrinPalette::raised().resolve(this);
        // The same colour at zero alpha, so that only the opacity changes along the gradient and
        // no other hue is mixed in.
        QColor clear = surface;
        clear.setAlphaF(0);
        QLinearGradient gradient(0, 0, 0, height);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, surface);
        painter.fillRect(rect(), gradient);
    }
};

TobrinFadingScrollView::TobrinFadingScrollView(QWidget* parent)
    : QScrollArea(parent)
    , fade_(new Fade(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list shows no scroller of its own, as an overlay scroller at rest would not: the fade
    // tells there is more below, and the wheel and the focus scroll it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The strip lies over the lowest rows, which must still get their clicks, hover and wheel.
    fade_->setAttribute(Qt::WA_TransparentForMouseEvents);
    fade_->hide();
    // The strip depends on scroll position, content height and viewport size. The first two are
    // followed through the scroll bar, which keeps working while it is not shown, and the size
    // through the event filter and resizeEvent.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateFade(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateFade(); });
    viewport()->installEventFilter(this);
}

TobrinFadingScrollView::~TobrinFadingScrollView() = default;

bool TobrinFadingScrollView::fades() const {
    // Asks for the strip's own hidden flag. isVisible() would also be false while the card around
    // it is not on screen, even with the strip switched on.
    return !fade_->isHidden();
}

void TobrinFadingScrollView::updateFade() {
    if (!widget() || viewport()->height() <= 0) {
        fade_->hide();
        return;
    }
    // Content 300 tall in a viewport of 200, scrolled by 40, leaves 300 - (40 + 200) = 60 below
    // and fades; scrolled by 100 it leaves 0 and does not. A single leftover point does not count
    // as more to see.
    const int hiddenBelow = widget()->height() - (verticalScrollBar()->value() + viewport()->height());
    if (hiddenBelow > 1) {
        const QRect area = viewport()->geometry();
        // QRect::bottom() is the last row inside, hence the + 1: a viewport at 0 and 200 tall puts
        // the strip at 199 + 1 - 22 = 178. A viewport shorter than 22 limits the strip to its own
        // height.
        fade_->setGeometry(area.left(), area.bottom() + 1 - std::min(Fade::height, area.height()),
                           area.width(), std::min(Fade::height, area.height()));
        // The strip is a sibling of the viewport, not part of the scrolled content, so it stays
        // put while the rows move and has to be raised above them.
        fade_->raise();
        fade_->show();
        fade_->update();
    } else {
        fade_->hide();
    }
}

void TobrinFadingScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    updateFade();
}

bool TobrinFadingScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::Resize) {
        updateFade();
    }
    // The event is only watched, so it goes on to the base class and the scroll area still lays
    // itself out.
    return QScrollArea::eventFilter(watched, event);
}

} // namespace korvane
