/*
 * Paints the sign-in screen's controls and keeps their colours in step with the light or dark
 * appearance. Setters store a value and derive a look from it; painting uses that look or resolves
 * brand colours on the spot. Widgets that hold resolved colours or artwork refresh them from
 * event() when the appearance changes, while the button leaves that tracking to its pill base.
 * Focus travels from a text field through onFocusChange to the field group, which merges it into
 * one outline. The error line and the notice remember the text they last showed, so a repeated
 * update is not announced twice.
 */
#include "KorvaneApp/SignInScreen/SignInControls.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "UI/Accessibility.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/ResourceImage.h"
#include "UI/SymbolImage.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

// An ink button is filled with the ink colour, so its title takes the background colour to stand
// out. Plain leaves the switch and takes the final return.
const DynamicColor& titleColorOf(SignInButtonLook::Tone tone) {
    switch (tone) {
    case SignInButtonLook::Tone::ink:
        return Brand::background();
    case SignInButtonLook::Tone::quiet:
        return Brand::ink();
    case SignInButtonLook::Tone::plain:
        break;
    }
    return Brand::textSecondary();
}

// The texts go into rich-text markup, where an unescaped < or & would be read as part of a tag or
// entity.
QString htmlEscaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

// ---- SignInButton ----

SignInButton::SignInButton(std::string text, Tone tone, std::optional<std::string> symbol, bool symbolTrails,
                           QWidget* parent)
    : PillButton(text, std::nullopt, PillButton::Tone::plain, PillButton::Size::regular, parent)
    , tone_(tone)
    , symbol_(std::move(symbol))
    , symbolTrails_(symbolTrails) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // A virtual call made in PillButton's constructor cannot reach this class's override, so the
    // content is first computed here, once the tone and symbol members are set.
    updateContent();
}

SignInButton::~SignInButton() = default;

QColor SignInButton::titleColor() const {
    return titleColorOf(tone_).resolve(this);
}

// Rebuilds what depends on the title and symbol. The image is looked up first because the title is
// padded with a gap only if an image was found. The bare title goes to Qt and to assistive tools;
// the padded one is only painted and measured.
void SignInButton::updateContent() {
    const std::string text = title();
    image_ = symbol_ ? SymbolImage::named(*symbol_, 14, FontWeight::medium()) : std::nullopt;
    if (image_) {
        image_->setAccessibilityDescription({});
    }
    displayedTitle_ = SignInButtonLook::title(text, image_.has_value(), symbolTrails_);
    QAbstractButton::setText(QString::fromStdString(text));
    setAccessibleName(QString::fromStdString(text));
    updateGeometry();
    updateColors();
}

// The amount is 0 at rest, 0.05 under the pointer and 0.1 while pressed. Ink and quiet hand it to
// blendColor(), whereas plain uses it as the alpha of ink, so a plain button at rest has a fully
// transparent capsule.
void SignInButton::updateColors() {
    const double amount = SignInButtonLook::emphasis(isDown(), isHovering(), isEnabled());
    switch (tone_) {
    case Tone::ink:
        fill_ = blendColor(Brand::ink().resolve(this), Brand::background().resolve(this), amount);
        break;
    case Tone::quiet:
        fill_ = blendColor(Brand::surfaceMuted().resolve(this), Brand::ink().resolve(this), amount);
        break;
    case Tone::plain:
        fill_ = Brand::ink().withAlpha(amount).resolve(this);
        break;
    }
    update();
}

// Has to measure the same font and padded title that paintEvent() draws, since the painter centres
// the content by this number and sizeHint() builds on it.
double SignInButton::contentWidth() const {
    QFontMetricsF metrics(Brand::font(SignInButtonLook::titleSize(tone_), FontWeight::medium()).qfont());
    double width = metrics.horizontalAdvance(QString::fromStdString(displayedTitle_));
    if (image_) {
        width += image_->size().width();
    }
    return width;
}

QSize SignInButton::sizeHint() const {
    return {SignInButtonLook::width(contentWidth()), SignInButtonLook::height};
}

void SignInButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so a disabled button fades capsule, symbol and title together.
    p.setOpacity(alphaValue());
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(bounds, radius, radius);

    const QColor ink = titleColor();
    const QFont font = Brand::font(SignInButtonLook::titleSize(tone_), FontWeight::medium()).qfont();
    QFontMetricsF metrics(font);
    const QString title = QString::fromStdString(displayedTitle_);
    const double textWidth = metrics.horizontalAdvance(title);
    double x = (width() - contentWidth()) / 2;
    // Draws at the running x, then moves x past the image. Called before the title it pushes the
    // text to the right; called after, x has already passed the text and the symbol lands behind
    // it.
    auto drawImage = [&] {
        if (image_) {
            QSizeF s = image_->size();
            image_->paint(p, QRectF(QPointF(x, (height() - s.height()) / 2), s), ink);
            x += s.width();
        }
    };
    if (!symbolTrails_) {
        drawImage();
    }
    p.setFont(font);
    p.setPen(ink);
    // drawText() takes the baseline, so the ascent is added to the top of the centred line.
    p.drawText(QPointF(x, (height() - metrics.height()) / 2 + metrics.ascent()), title);
    x += textWidth;
    if (symbolTrails_) {
        drawImage();
    }
}

// ---- SignInIconButton ----

SignInIconButton::SignInIconButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFixedSize(28, 28);
    // Tab reaches the button but a click does not focus it, so clicking leaves the focus in the
    // field being edited.
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOutline(*this, FocusRingOutline::rounded(6));
}

void SignInIconButton::setSymbol(const std::string& symbol) {
    symbol_ = symbol;
    image_ = SymbolImage::named(symbol, 14, FontWeight::regular());
    update();
}

void SignInIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (image_) {
        const QSizeF s = image_->size();
        image_->paint(p, QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s),
                      Brand::textSecondary().resolve(this));
    }
}

// Colours are resolved during painting, so an appearance change needs only a repaint. The event
// still goes on to the base class, which handles presses and keys.
bool SignInIconButton::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QAbstractButton::event(event);
}

// ---- Fields ----

SignInTextField::SignInTextField(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateColors();
}

void SignInTextField::style(const Font& font, const std::string& placeholder) {
    setFont(font.qfont());
    setPlaceholderText(QString::fromStdString(placeholder));
    updateColors();
}

// Starts from the current palette so that roles not listed keep their values. The transparent base
// lets the surrounding outline's fill show through. The palette stores resolved colours, so
// event() has to refill it when the appearance changes.
void SignInTextField::updateColors() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, Brand::ink().resolve(this));
    palette.setColor(QPalette::PlaceholderText, Brand::textSecondary().resolve(this));
    palette.setColor(QPalette::Highlight, Brand::accent().withAlpha(0.3).resolve(this));
    palette.setColor(QPalette::HighlightedText, Brand::ink().resolve(this));
    setPalette(palette);
}

// The line edit handles the event first, so subscribers run after the field's own focus work;
// focusOutEvent() keeps the same order.
void SignInTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    onFocusChange(true);
}

void SignInTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    onFocusChange(false);
}

bool SignInTextField::event(QEvent* event) {
    if (Appearance::affects(event)) {
        updateColors();
    }
    return QLineEdit::event(event);
}

SignInSecureField::SignInSecureField(QWidget* parent)
    : SignInTextField(parent) {
    setEchoMode(QLineEdit::Password);
}

// ---- Outline ----

SignInOutlineView::SignInOutlineView(QWidget* parent)
    : QWidget(parent) {
    restyle();
}

void SignInOutlineView::setFocused(bool focused) {
    if (focused != focused_) {
        focused_ = focused;
        restyle();
    }
}

void SignInOutlineView::setInvalid(bool invalid) {
    if (invalid != invalid_) {
        invalid_ = invalid;
        restyle();
    }
}

// Invalid is tested first, so a field that is both invalid and focused shows the danger colour.
// The setters call this only for a changed value, which spares repaints when the field group
// repeats a state.
void SignInOutlineView::restyle() {
    ++restyles_;
    border_ = invalid_ ? Brand::danger().resolve(this)
                       : (focused_ ? Brand::accent().resolve(this) : Brand::border().resolve(this));
    borderWidth_ = invalid_ || focused_ ? 1.5 : 1;
    fill_ = Brand::surface().resolve(this);
    update();
}

void SignInOutlineView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so without an inset half of it would be clipped at the
    // widget's edge. At width 1.5 the box moves in by 0.75 and its radius becomes 11.25, which
    // puts the stroke's outer corner at 12.
    const double inset = borderWidth_ / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(border_, borderWidth_));
    p.setBrush(fill_);
    p.drawRoundedRect(box, 12 - inset, 12 - inset);
}

bool SignInOutlineView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        restyle();
    }
    return QWidget::event(event);
}

// ---- Field group ----

SignInFieldGroup::SignInFieldGroup(QWidget* parent)
    : SignInOutlineView(parent)
    , stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
}

// Adds a row, preceded by a separator unless it is the first. The reporters are the fields whose
// focus counts for this row: there may be several, and with an empty list the title never changes
// colour. They are dereferenced here, so none may be null.
void SignInFieldGroup::addRow(const std::string& title, QWidget* content,
                              std::vector<SignInTextField*> reporters) {
    if (stack_->count() > 0) {
        auto* separatorRow = new QWidget;
        auto* separatorLayout = new QHBoxLayout(separatorRow);
        separatorLayout->setContentsMargins(16, 0, 0, 0);
        separatorLayout->addWidget(new SettingsSeparator);
        stack_->addWidget(separatorRow);
        ++separators_;
    }
    auto* row = new QWidget;
    row->setFixedHeight(48);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 8, 0);
    layout->setSpacing(0);
    auto* label = new Label(title);
    label->setFont(Brand::font(14, FontWeight::medium()));
    label->setTextColor(Brand::ink());
    // With the left margin of 16, the fixed title width starts the content of every row at 16 + 92
    // = 108.
    label->setFixedWidth(92);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(content, 1, Qt::AlignVCenter);
    stack_->addWidget(row);
    titles_.push_back(label);

    // The set and identity convert the same SignInTextField pointer type to const void*, so equal
    // fields give equal addresses. These are keys only and are not dereferenced.
    std::set<const void*> rowSet(reporters.begin(), reporters.end());
    for (SignInTextField* reporter : reporters) {
        const void* identity = reporter;
        // The row's title is the group's own (rows stay as long as the group).
        reporter->onFocusChange.subscribe(lifetime_, [this, label, rowSet, identity](bool focused) {
            // focused_ is shared by the group's rows. When focus moves between two fields, Qt
            // sends the focus-out first, so the set is briefly empty and the outline goes idle
            // before the focus-in lights it again.
            if (focused) {
                focused_.insert(identity);
            } else {
                focused_.erase(identity);
            }
            setFocused(!focused_.empty());
            // Checks the whole row, so a row with two fields keeps its accented title while either
            // of them has focus.
            bool shares = false;
            for (const void* id : rowSet) {
                shares = shares || focused_.contains(id);
            }
            label->setTextColor(shares ? Brand::accentText() : Brand::ink());
        });
    }
}

// ---- Texts ----

SignInText::SignInText(double size, int width, QWidget* parent)
    : QLabel(parent)
    , size_(size) {
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFixedWidth(width);
    setFont(Brand::font(size, FontWeight::regular()).qfont());
}

void SignInText::setContent(const std::string& text, const std::string& emphasis) {
    if (text == text_ && emphasis == emphasis_) {
        return;
    }
    text_ = text;
    emphasis_ = emphasis;
    rebuild();
}

// Colours are written into the markup as fixed values, so event() has to build it again when the
// appearance changes. The emphasis is searched in the raw text and the pieces are escaped
// afterwards, so an emphasis containing & still matches.
void SignInText::rebuild() {
    const QString muted = Brand::textSecondary().resolve(this).name();
    const QString ink = Brand::ink().resolve(this).name();
    const QFont medium = Brand::font(size_, FontWeight::medium()).qfont();
    QString body;
    // find() would report an empty emphasis at 0, so that case is excluded. For "Code for Ann &
    // Bo." with the emphasis "Ann & Bo", at is 9 and the pieces are "Code for ", the styled span
    // and the full stop.
    const std::size_t at = emphasis_.empty() ? std::string::npos : text_.find(emphasis_);
    if (at == std::string::npos) {
        body = htmlEscaped(text_);
    } else {
        body = htmlEscaped(text_.substr(0, at)) +
               QStringLiteral("<span style=\"color:%1; font-family:'%2'; font-weight:%3;\">%4</span>")
                   .arg(ink, medium.family())
                   .arg(medium.weight())
                   .arg(htmlEscaped(emphasis_)) +
               htmlEscaped(text_.substr(at + emphasis_.size()));
    }
    const int spacing = size_ >= 15 ? 4 : 2;
    // The body goes in last: arg() fills the lowest placeholder left, so a %2 within the text
    // would be replaced by a later call. The span above inserts the emphasis last for the same
    // reason.
    setText(
        QStringLiteral("<p style=\"color:%1; -qt-line-height-type:line-distance; line-height:%2px;\">%3</p>")
            .arg(muted)
            .arg(spacing)
            .arg(body));
    setAccessibleName(QString::fromStdString(text_));
}

bool SignInText::event(QEvent* event) {
    if (Appearance::affects(event)) {
        rebuild();
    }
    return QLabel::event(event);
}

// ---- Inline error ----

SignInInlineError::SignInInlineError(QWidget* parent)
    : QWidget(parent)
    , icon_(new ImageView)
    , label_(new FittingLabel) {
    label_->setFont(Brand::font(13, FontWeight::regular()));
    label_->setTextColor(Brand::danger());
    label_->setHorizontalCompressionResistance(250);
    label_->setSelectable(true);
    icon_->setImage(SymbolImage::named("exclamationmark.circle", 13, FontWeight::medium()));
    icon_->setTint(Brand::danger());
    icon_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(label_, 1, Qt::AlignTop);
    setVisible(false);
}

// Hides QWidget::show() on this type, so the code switches visibility with setVisible(). Clearing
// also forgets the text: "A" shown twice in a row is announced once, but "A", none, "A" is
// announced twice.
void SignInInlineError::show(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        setVisible(false);
        shown_.reset();
        return;
    }
    label_->setText(*text);
    setVisible(true);
    if (shown_ == text) {
        return;
    }
    Announcements::post({*text});
    shown_ = text;
}

// ---- Notice ----

SignInNotice::SignInNotice(QWidget* parent)
    : QWidget(parent)
    , action_(new PillButton("Try Again", "arrow.clockwise", PillButton::Tone::secondary,
                             PillButton::Size::regular))
    , icon_(new ImageView)
    , title_(new FittingLabel)
    , detail_(new FittingLabel) {
    icon_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (FittingLabel* label : {title_, detail_}) {
        label->setHorizontalCompressionResistance(250);
        // A server's refusal is copied into a message to its people.
        label->setSelectable(true);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 10, 12);
    layout->setSpacing(10);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(action_, 0, Qt::AlignVCenter);
    setVisible(false);
}

// Labels and icon are rebuilt only when the content differs, while visibility and the announcement
// are decided on each call. Passing none clears both memories, so the same warning counts as new
// when it comes back.
void SignInNotice::apply(const std::optional<SignInNoticeContent>& content) {
    if (!content) {
        setVisible(false);
        content_.reset();
        announced_.reset();
        return;
    }
    if (content != content_) {
        content_ = content;
        action_->setVisible(content->offersRetry);
        icon_->setImage(
            SymbolImage::named(SignInNoticeContent::symbol(content->tone), 14, FontWeight::medium()));
        updateContent();
    }
    setVisible(true);
    // Only tone and title decide, so a changed detail is shown silently. announced_ takes neutral
    // titles too, so a warning that returns after a neutral notice is posted again.
    if (SignInNoticeContent::announces(*content, announced_)) {
        Announcements::post({content->title});
    }
    announced_ = content->title;
}

// Sets what depends on tone and appearance. event() can call it before apply() has stored any
// content, hence the early return.
void SignInNotice::updateContent() {
    if (!content_) {
        return;
    }
    using Tone = SignInNoticeContent::Tone;
    const DynamicColor tint = content_->tone == Tone::neutral
                                  ? Brand::glyph()
                                  : (content_->tone == Tone::warning ? Brand::warning() : Brand::danger());
    icon_->setTint(tint);
    const bool neutral = content_->tone == Tone::neutral;
    title_->setFont(Brand::font(13, neutral ? FontWeight::regular() : FontWeight::semibold()));
    title_->setTextColor(neutral ? Brand::ink() : tint);
    title_->setText(content_->title);
    detail_->setFont(Brand::font(13, FontWeight::regular()));
    detail_->setTextColor(Brand::ink());
    detail_->setText(content_->detail.value_or(""));
    detail_->setVisible(content_->detail.has_value());
    update();
}

// Computed from content_ at each call, so a repaint is enough to pick up a new tone. Without
// content the neutral colours apply.
QColor SignInNotice::fillColor() const {
    using Tone = SignInNoticeContent::Tone;
    const Tone tone = content_ ? content_->tone : Tone::neutral;
    switch (tone) {
    case Tone::neutral:
        return Brand::surfaceMuted().resolve(this);
    case Tone::warning:
        return Brand::highlight().withAlpha(0.1).resolve(this);
    case Tone::error:
        break;
    }
    return Brand::danger().withAlpha(0.08).resolve(this);
}

QColor SignInNotice::borderColor() const {
    using Tone = SignInNoticeContent::Tone;
    const Tone tone = content_ ? content_->tone : Tone::neutral;
    switch (tone) {
    case Tone::neutral:
        return Brand::border().resolve(this);
    case Tone::warning:
        return Brand::warning().withAlpha(0.28).resolve(this);
    case Tone::error:
        break;
    }
    return Brand::danger().withAlpha(0.25).resolve(this);
}

void SignInNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(QPen(borderColor(), 0.5));
    p.setBrush(fillColor());
    p.drawRoundedRect(box, 12, 12);
}

bool SignInNotice::event(QEvent* event) {
    if (Appearance::affects(event)) {
        updateContent();
    }
    return QWidget::event(event);
}

// ---- Mark, ring, background ----

KorvaneMarkView::KorvaneMarkView(std::optional<std::string> label, int side, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(side, side);
    // Without a label the mark is mere decoration and is kept from assistive tools. The progress
    // ring uses it that way, as it carries a name itself.
    if (label) {
        setAccessibleName(QString::fromStdString(*label));
    } else {
        Accessibility::setElement(this, false);
    }
    updateImage();
}

std::string KorvaneMarkView::imageName() const {
    const auto match =
        Appearance::bestMatch(Appearance::effective(this), {AppearanceName::light, AppearanceName::dark});
    return match == AppearanceName::dark ? "korvane-mark-dark" : "korvane-mark";
}

// An appearance event need not change the artwork, so an unchanged name skips the load. loaded_
// starts empty and matches neither name, which makes the constructor's call load. It is set before
// the lookup, so a lookup that finds nothing is not repeated for the same name.
void KorvaneMarkView::updateImage() {
    const std::string name = imageName();
    if (name == loaded_) {
        return;
    }
    loaded_ = name;
    image_ = ResourceImage::named(name);
    update();
}

void KorvaneMarkView::paintEvent(QPaintEvent*) {
    if (!image_ || image_->size().isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fits the artwork without distortion and centres it: a 120 by 60 image in a side of 60
    // becomes 60 by 30, drawn from y = 15.
    QSizeF size = image_->size().scaled(QSizeF(rect().size()), Qt::KeepAspectRatio);
    QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    image_->paint(p, target);
}

bool KorvaneMarkView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        updateImage();
    }
    return QWidget::event(event);
}

SignInProgressRing::SignInProgressRing(QWidget* parent)
    : QWidget(parent)
    , animations_(this) {
    setFixedSize(88, 88);
    auto* mark = new KorvaneMarkView(std::nullopt, 60, this);
    // (88 - 60) / 2 = 14 centres the mark in the ring.
    mark->move(14, 14);
    setAccessibleName(QStringLiteral("Waiting for your browser"));
    Accessibility::setTraits(this, {.role = QAccessible::ProgressBar});
}

QColor SignInProgressRing::trackColor() const {
    return Brand::border().resolve(this);
}

QColor SignInProgressRing::arcColor() const {
    return Brand::accent().resolve(this);
}

// Removing first leaves one spin if motion is allowed and none if it is not, however often this
// runs. Only showEvent() calls it, so the motion setting is read when the ring appears.
void SignInProgressRing::followWindow() {
    animations_.remove("spin");
    if (motionAllowed(this)) {
        animations_.add("spin", Animation{.keyPath = "transform.rotation.z",
                                          .from = {0},
                                          .to = {-2 * std::numbers::pi},
                                          .duration = 1.1,
                                          .repeatCount = Animation::repeatsForever});
    }
}

void SignInProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followWindow();
}

// The spin repeats forever, so it is removed while the ring is hidden; showEvent() starts it
// afresh.
void SignInProgressRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    animations_.remove("spin");
}

void SignInProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPen track(trackColor(), 2);
    track.setCapStyle(Qt::RoundCap);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(bounds.adjusted(1, 1, -1, -1));

    // The arc is a quarter circle from the top to the right, turned by the spin (a turn toward
    // negative angles is clockwise on screen).
    const double angle = animations_.presentation("spin", 0);
    // With the origin at the centre, the arc turns in place. rotate() takes degrees, clockwise
    // when positive, so the halfway angle of -pi becomes 180.
    p.translate(bounds.center());
    p.rotate(-angle * 180 / std::numbers::pi);
    // 88 / 2 - 1 = 43 is also the track's radius, so the arc lies on the track; the 1 is half the
    // pen's width.
    const double radius = std::min(bounds.width(), bounds.height()) / 2 - 1;
    QPen arc(arcColor(), 2);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock, so 90 * 16
    // reaches twelve o'clock.
    p.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), 0, 90 * 16);
}

bool SignInProgressRing::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

SignInBackgroundView::SignInBackgroundView(QWidget* parent)
    : QWidget(parent) {}

void SignInBackgroundView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Brand::background().resolve(this));
}

bool SignInBackgroundView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

} // namespace korvane
