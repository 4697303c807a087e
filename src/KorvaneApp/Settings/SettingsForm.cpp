/*
 * Builds the settings window's form: cards of rows stacked in a fixed-width column inside a
 * scrolling page. `ensureBuilt` runs a pane's `build` once, which fills the column through
 * `addCard` and `addNote`, and then `fitToContent` measures the result and announces a changed
 * page size. Because that measurement pins the column's height, content altered later needs
 * another `fitToContent`. The widgets take their numbers from `SettingsRules` and resolve their
 * colours while painting, so an appearance change needs only a repaint. Widgets are handed over as
 * raw pointers and end up owned by the Qt parent whose layout receives them.
 */
#include "KorvaneApp/Settings/SettingsForm.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Settings/SettingsHost.h"
#include "KorvaneApp/Settings/SettingsRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The label comes back without a parent, as from the other makers here; the caller has to place it
// in a layout or give it a parent, or it leaks.
Label* makeWrappingLabel(const std::string& text, const Font& font, const DynamicColor& color) {
    auto* label = new Label(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->setMaximumNumberOfLines(0);
    return label;
}

} // namespace

const DynamicColor& SettingsColors::windowBackground() {
    // Created on first use and kept for the life of the program, so the returned reference stays
    // valid. The other colours work the same way.
    static const DynamicColor color = Brand::dynamicColor(0xF5F5F5, 0x1A1A1A);
    return color;
}
const DynamicColor& SettingsColors::cardFill() {
    static const DynamicColor color = Brand::dynamicColor(0xFFFFFF, 0x111111);
    return color;
}
const DynamicColor& SettingsColors::hairline() {
    static const DynamicColor color = Brand::dynamicColor(0xE5E5E5, 0x262626);
    return color;
}
const DynamicColor& SettingsColors::primaryText() {
    static const DynamicColor color = Brand::dynamicColor(0x0A0A0A, 0xF5F5F5);
    return color;
}
const DynamicColor& SettingsColors::secondaryText() {
    static const DynamicColor color = Brand::dynamicColor(0x6E6E6E, 0xA0A0A0);
    return color;
}
const DynamicColor& SettingsColors::headingText() {
    static const DynamicColor color = Brand::dynamicColor(0x525252, 0xB8B8B8);
    return color;
}
const DynamicColor& SettingsColors::meterFill() {
    static const DynamicColor color = Brand::dynamicColor(0x5753D4, 0xA8A6FF);
    return color;
}

Label* makeRowTitleLabel(const std::string& text) {
    auto* label = new Label(text);
    label->setFont(Brand::font(13, FontWeight::regular()));
    label->setTextColor(SettingsColors::primaryText());
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    label->setMaximumNumberOfLines(1);
    return label;
}

Label* makeFootnoteLabel(const std::string& text) {
    return makeWrappingLabel(text, Brand::font(12, FontWeight::regular()), SettingsColors::secondaryText());
}

Label* makeCardHeadingLabel(const std::string& text) {
    auto* label = new Label(text);
    label->setFont(Brand::font(12, FontWeight::semibold()));
    label->setTextColor(SettingsColors::headingText());
    label->setMaximumNumberOfLines(1);
    return label;
}

Label* makeMonospacedLabel(const std::string& text, const DynamicColor& color, double size) {
    auto* label = new Label(text);
    label->setFont(Brand::monoFont(size, FontWeight::regular()));
    label->setTextColor(color);
    // Cutting in the middle keeps both the beginning and the end of a long value readable.
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingMiddle);
    label->setMaximumNumberOfLines(1);
    label->setHorizontalCompressionResistance(250);
    return label;
}

// ---- button ----

SettingsButton::SettingsButton(const std::string& title, bool destructive, std::function<void()> run,
                               QWidget* parent)
    : PillButton(title, std::nullopt, destructive ? Tone::destructive : Tone::secondary, Size::regular,
                 parent)
    , run(std::move(run)) {
    // `run` is looked up at the moment of the click, so a callback assigned after construction
    // takes effect, and an empty one makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (this->run) {
            this->run();
        }
    });
}

// ---- meter ----

SettingsMeter::SettingsMeter(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Set here as well as in `setFraction`, so that a meter that was never given a value already
    // reads "0 percent".
    setAccessibleDescription(QString::fromStdString(accessibilityValue()));
}

// The value is stored as given and clamped only where it is drawn or read out, so `fraction()` may
// return more than 1 or less than 0.
void SettingsMeter::setFraction(double fraction) {
    fraction_ = fraction;
    setAccessibleDescription(QString::fromStdString(accessibilityValue()));
    update();
}

std::string SettingsMeter::accessibilityValue() const {
    return SettingsRules::meterAccessibilityValue(fraction_);
}

// The empty case comes first: `paintEvent` relies on it to draw the track alone for zero, negative
// or not-a-number fractions.
std::optional<QColor> SettingsMeter::fillColor() const {
    if (!SettingsRules::meterDrawnFraction(fraction_)) {
        return std::nullopt;
    }
    return SettingsRules::meterWarns(fraction_) ? SystemColor::orange().resolve(this)
                                                : SettingsColors::meterFill().resolve(this);
}

void SettingsMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height as the radius gives the track and the fill fully round ends.
    const double radius = height() / 2.0;
    painter.setBrush(SettingsColors::windowBackground().resolve(this));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (auto color = fillColor()) {
        painter.setBrush(*color);
        painter.drawRoundedRect(
            QRectF(0, 0, SettingsRules::meterFillWidth(fraction_, width(), height()), height()), radius,
            radius);
    }
}

bool SettingsMeter::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

// ---- row ----

SettingsRow::SettingsRow(const std::string& title, const std::optional<std::string>& subtitle,
                         QWidget* control)
    : control_(control) {
    setMinimumHeight(40);
    titleLabel_ = makeRowTitleLabel(title);
    titleLabel_->setHorizontalCompressionResistance(250);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(titleLabel_);
    // An absent and an empty subtitle are treated alike: no label is made and `subtitleLabel()`
    // stays null.
    if (subtitle && !subtitle->empty()) {
        subtitleLabel_ = makeFootnoteLabel(*subtitle);
        subtitleLabel_->setHorizontalCompressionResistance(250);
        text->addWidget(subtitleLabel_);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 9, 14, 9);
    layout->setSpacing(12);
    // The text takes all the spare width, which pushes the control to the trailing edge.
    layout->addLayout(text, 1);
    if (control) {
        // Only the horizontal policy is fixed, so the control keeps its hinted width while its own
        // vertical behaviour is left alone.
        control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
        layout->addWidget(control, 0, Qt::AlignVCenter);
        // A control that already has an accessible name keeps it; otherwise the row's title stands
        // in, so that a bare switch is not announced without a name.
        if (control->accessibleName().isEmpty()) {
            control->setAccessibleName(QString::fromStdString(title));
        }
    }
}

SettingsRow::SettingsRow(QWidget* content)
    : control_(content) {
    setMinimumHeight(40);
    // The hinted height is also the largest, so a row of arbitrary content does not stretch when
    // the card has height to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A row of arbitrary content shows no title. The empty hidden label exists so that
    // `titleLabel()` is not null for this kind of row either.
    titleLabel_ = makeRowTitleLabel({});
    titleLabel_->hide();
    titleLabel_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->addWidget(content);
}

// Applies the 40-point floor to the hint as well as to the minimum: a 20-point text with margins
// of 9 above and below comes to 38 and is raised to 40.
QSize SettingsRow::sizeHint() const {
    QSize size = QWidget::sizeHint();
    size.setHeight(std::max(size.height(), 40));
    return size;
}

// ---- card ----

SettingsCard::SettingsCard(std::vector<QWidget*> rows)
    : rows_(new QVBoxLayout(this)) {
    setFillColor(SettingsColors::cardFill());
    setStrokeColor(SettingsColors::hairline());
    setCornerRadius(10);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    setRows(std::move(rows));
}

// The card takes ownership of the new rows. None of them may be a row it already holds, because
// the old rows are scheduled for deletion first. The card does not refit its page; whoever changes
// the rows of a built page must call `fitToContent`.
void SettingsCard::setRows(std::vector<QWidget*> rows) {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion waits for the event loop, so a row may trigger its own replacement from a
            // signal handler. Detaching it at once keeps it out of the card's children until then.
            widget->deleteLater();
            widget->setParent(nullptr);
        }
        // `takeAt` hands the item to the caller, and deleting a widget's item does not delete the
        // widget.
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            // Added before each row but the first, so three rows get two separators, and one row
            // or an empty card gets none.
            rows_->addWidget(new SettingsSeparator);
        }
        rows_->addWidget(rows[i]);
    }
    updateGeometry();
}

int SettingsCard::separatorCount() const {
    int count = 0;
    for (int i = 0; i < rows_->count(); ++i) {
        if (dynamic_cast<SettingsSeparator*>(rows_->itemAt(i)->widget())) {
            ++count;
        }
    }
    return count;
}

// ---- page ----

SettingsPage::SettingsPage(std::shared_ptr<SettingsHost> host, QWidget* parent)
    : QWidget(parent)
    , host_(std::move(host))
    , scroll_(new QScrollArea(this))
    , document_(new FlippedView)
    , column_(new QWidget)
    , stack_(new QVBoxLayout(column_)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(18);
    // No alignment of its own: an aligned layout is held to its plain size hint, which knows
    // nothing of wrapped text, and the cards would share the shortfall. The column is exactly as
    // tall as its content for its width (fitToContent), so nothing is left to align.
    column_->setFixedWidth(static_cast<int>(SettingsRules::columnWidth));
    auto* documentLayout = new QVBoxLayout(document_);
    // The side margins complete the page width: 40 + 560 + 40 = 640.
    documentLayout->setContentsMargins(40, static_cast<int>(SettingsRules::pageTopInset), 40,
                                       static_cast<int>(SettingsRules::pageBottomInset));
    documentLayout->addWidget(column_, 0, Qt::AlignTop | Qt::AlignLeft);
    // The stretch absorbs spare height below the column, which therefore stays at the top.
    documentLayout->addStretch(1);
    scroll_->setWidget(document_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With the scroll area, its viewport and the document unfilled, the background painted by the
    // page shows through.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    document_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // Until the first fit, the page is held to the initial value of `preferredSize_`.
    holdSize();
}

void SettingsPage::holdSize() {
    // As wide as the column, and as tall as its content at most: the window may give it less on
    // a short screen, and the page then scrolls.
    setFixedWidth(preferredSize_.width());
    setMinimumHeight(0);
    setMaximumHeight(preferredSize_.height());
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::ensureBuilt() {
    GuiThread::assertIsolated("SettingsPage::ensureBuilt");
    if (built_) {
        return;
    }
    // Set before `build` runs, so a nested call from inside it returns instead of building twice.
    built_ = true;
    build();
    fitToContent();
}

void SettingsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), SettingsColors::windowBackground().resolve(this));
}

bool SettingsPage::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

// Stacks the optional heading, the card and the optional footnote in a group of their own, with
// tighter spacing than between groups. The returned card is owned by the page and lets a pane
// replace its rows later.
SettingsCard* SettingsPage::addCard(const std::optional<std::string>& title, std::vector<QWidget*> rows,
                                    const std::optional<std::string>& footer) {
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (title) {
        layout->addWidget(makeCardHeadingLabel(*title));
    }
    auto* card = new SettingsCard(std::move(rows));
    layout->addWidget(card);
    if (footer) {
        Label* note = makeFootnoteLabel(*footer);
        // The wrapping width is given up front, so the note's height can be worked out before the
        // page has been laid out.
        note->setPreferredMaxLayoutWidth(SettingsRules::columnWidth);
        layout->addWidget(note);
    }
    stack_->addWidget(group);
    return card;
}

Label* SettingsPage::addNote(const std::string& text) {
    Label* note = makeFootnoteLabel(text);
    note->setPreferredMaxLayoutWidth(SettingsRules::columnWidth);
    stack_->addWidget(note);
    return note;
}

void SettingsPage::fitToContent() {
    // Lifts the height fixed by the previous fit, so that the old limit does not constrain this
    // measurement.
    column_->setMinimumHeight(0);
    column_->setMaximumHeight(QWIDGETSIZE_MAX);
    // Every layout below the column keeps the height it measured for a width until it is
    // invalidated, and a label whose text changes on a page not yet shown invalidates none of
    // them; measured through those, the column came out short of its new text and squeezed the
    // cards above it. Each is measured afresh.
    for (QWidget* widget : column_->findChildren<QWidget*>()) {
        widget->updateGeometry();
    }
    for (QLayout* layout : column_->findChildren<QLayout*>()) {
        layout->invalidate();
    }
    stack_->invalidate();
    stack_->activate();
    const int width = static_cast<int>(SettingsRules::columnWidth);
    // Wrapping labels report their height for the column's width; the larger of that and the
    // plain hint keeps every row at its full height.
    const int hint = stack_->sizeHint().height();
    const double fitting = stack_->hasHeightForWidth() ? std::max(stack_->heightForWidth(width), hint) : hint;
    // The column takes exactly that height, so the scroll view scrolls it rather than squeezing it.
    column_->setFixedHeight(static_cast<int>(std::ceil(fitting)));
    // A column of 400 gives a page of 448 with the insets; one of 700 would give 748 and is held
    // to 600, the rest being scrolled.
    const QSize size(static_cast<int>(SettingsRules::pageWidth),
                     static_cast<int>(SettingsRules::pageHeight(fitting)));
    // The column has its new height by now even when this returns. Growth from 700 to 800 leaves
    // the page at 600, so listeners are not told.
    if (size == preferredSize_) {
        return;
    }
    preferredSize_ = size;
    // The new size and its limits are in place before the event goes out, because a listener reads
    // `preferredContentSize` and resizes the window from it.
    holdSize();
    onPreferredSizeChange();
}

Task<void> SettingsPage::perform(ErrorCenter::Scope scope, std::string failure,
                                 std::function<Async<void>()> operation) {
    // The task captures the host and not the page, so reporting touches no member of a page that
    // may be gone. Whatever the operation itself captures must outlive it by its own means.
    return spawn(GuiThread::executor(),
                 [host = host_, scope, failure = std::move(failure),
                  operation = std::move(operation)]() -> Async<void> {
                     // `attempt` turns a thrown error into a value, which is then reported;
                     // success passes silently.
                     const auto done = co_await attempt(operation());
                     if (const std::exception_ptr& error = done.error()) {
                         host->errors().report(error, describeError(error, failure), scope);
                     }
                 });
}

} // namespace korvane
