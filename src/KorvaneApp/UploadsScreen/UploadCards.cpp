/*
 * Lays out and paints the cards, the notice bar, the row for an earlier upload and the details
 * dialog of the uploads page. Constructors build the static parts once; the notice bar and the
 * earlier row are then fed through show(), which returns early when nothing new has to be
 * presented. Clicks leave these widgets as events or through callbacks handed in, so the reaction
 * lies with the owner. The card types paint in layers around SurfaceView: the shadow goes under
 * it, the dashed outline over it. A card read as one element hides its inner widgets from screen
 * readers and carries their texts itself.
 */
#include "KorvaneApp/UploadsScreen/UploadCards.h"

#include "Concurrency/Clock.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadText.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace korvane {

namespace Texts = UploadPresenter::Page;

namespace {

// The parent passed in owns the label. Text starts out truncated at the tail; a caller that wants
// it to wrap has to change the line break mode afterwards, as the hints below do.
Label* makeLabel(const std::string& text, const Font& font, const DynamicColor& color, QWidget* parent) {
    auto* label = new Label(text, parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    return label;
}

} // namespace

// ---- UploadCardView

UploadCardView::UploadCardView(QWidget* parent)
    : SurfaceView(parent) {
    // These are defaults that a derived card may replace: its constructor body runs after this
    // one, so its own fill, stroke and radius win.
    setFillColor(UploadStyle::cardFill());
    setStrokeColor(UploadStyle::cardStroke());
    setCornerRadius(16);
}

// An unchanged value returns before update(), so callers may set the shadow repeatedly without
// causing repaints.
void UploadCardView::setShadow(bool shadow) {
    if (shadow_ == shadow) {
        return;
    }
    shadow_ = shadow;
    update();
}

void UploadCardView::paintEvent(QPaintEvent* event) {
    // Qt allows one active painter on a widget at a time. This one lives inside the block so that
    // it has ended before the base class paints.
    if (shadow_) {
        // A soft shadow a little below the card, stronger in the dark where the fill is dark too.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = DynamicColor::isDark(Appearance::effective(this));
        // The translucent rectangles overlap, so the shadow builds up where several of them cover
        // the same spot. Step 3 is inset 3 at the sides and 4 at the top; step 1 is inset 1 and 2,
        // so the outer rim gets fewer layers than the middle.
        for (int step = 3; step >= 1; --step) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(step, step + 1, -step, step - 2), cornerRadius(),
                                cornerRadius());
            painter.fillPath(path, QColor(0, 0, 0, dark ? 30 : 10));
        }
    }
    // The surface comes after the shadow; in the other order the shadow would darken the card's
    // own fill.
    SurfaceView::paintEvent(event);
}

// ---- UploadDropZoneView

namespace {

// The labels and tiles inside a card that is read as one element are not read on their own.
void hideFromReaders(std::initializer_list<QWidget*> views) {
    for (QWidget* view : views) {
        Accessibility::setElement(view, false);
    }
}

// A column of content centred in its card, never wider than `maxWidth`.
QVBoxLayout* centredColumn(QWidget* card, int maxWidth, int spacing) {
    // The card must not have a layout yet, because Qt refuses a second one on the same widget.
    auto* outer = new QHBoxLayout(card);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* content = new QWidget(card);
    content->setMaximumWidth(maxWidth);
    // Because of the alignment the content takes its size hint, up to maxWidth, instead of being
    // stretched over the whole cell.
    outer->addWidget(content, 1, Qt::AlignCenter);
    // Widgets created with the card as parent become children of the content widget once this
    // column takes them in, so their geometry is relative to the content and not to the card.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

UploadDropZoneView::UploadDropZoneView(QWidget* parent)
    : UploadCardView(parent) {
    setCornerRadius(22);
    setFillColor(UploadStyle::sunkenFill());
    // No solid stroke here: the dashed path from outlinePath() is the visible border, and
    // paintEvent draws it.
    setStrokeColor(std::nullopt);
    auto* column = centredColumn(this, 420, 10);

    // The folder on a square tinted with the accent.
    tile_ = new UploadCardView(this);
    tile_->setCornerRadius(14);
    tile_->setFillColor(UploadStyle::accent().withAlpha(0.10));
    tile_->setStrokeColor(std::nullopt);
    tile_->setFixedSize(48, 48);
    auto* folder = new ImageView(tile_);
    folder->setImage(SymbolImage::named("folder", 22, FontWeight::regular()));
    folder->setTint(UploadStyle::accent());
    auto* inTile = new QHBoxLayout(tile_);
    inTile->setContentsMargins(0, 0, 0, 0);
    inTile->addWidget(folder, 0, Qt::AlignCenter);
    column->addWidget(tile_, 0, Qt::AlignHCenter);

    title_ = makeLabel(std::string(Texts::acceptedKinds), Brand::font(15, FontWeight::semibold()),
                       Brand::textPrimary(), this);
    title_->setAlignment(Label::Alignment::center);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    hint_ = makeLabel(std::string(Texts::dropHelp), UploadStyle::smallFont(), SystemColor::secondaryLabel(),
                      this);
    // Replaces the truncation set by makeLabel, so that the help text wraps at 360 and is not cut
    // off on one line.
    hint_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    hint_->setAlignment(Label::Alignment::center);
    hint_->setPreferredMaxLayoutWidth(360);
    column->addWidget(hint_, 0, Qt::AlignHCenter);
    // The column already puts 10 between its items, so a spacer of 4 brings the gap between hint
    // and chips to 14. Changing the column's spacing means changing the 10 here too.
    column->addSpacing(14 - 10);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // There is one chip per badge, a small card around a label. The chips are kept in badge order
    // for chips(), and both widgets are hidden from readers as they are made.
    for (auto badge : Texts::formatBadges) {
        auto* chip = new UploadCardView(this);
        chip->setFillColor(UploadStyle::washStrong());
        chip->setStrokeColor(std::nullopt);
        chip->setCornerRadius(9);
        auto* text = makeLabel(std::string(badge), Brand::monoFont(10.5, FontWeight::medium()),
                               SystemColor::secondaryLabel(), chip);
        auto* pad = new QHBoxLayout(chip);
        pad->setContentsMargins(8, 2, 8, 2);
        pad->addWidget(text);
        chips->addWidget(chip, 0, Qt::AlignVCenter);
        chips_.push_back(chip);
        hideFromReaders({chip, text});
    }
    column->addLayout(chips);
    // This has to follow addLayout, since setAlignment looks for the layout among the items the
    // column already holds. Without it the row would take the column's full width and the chips
    // would spread apart.
    column->setAlignment(chips, Qt::AlignHCenter);
    hideFromReaders({tile_, folder, title_, hint_});
    // The texts hidden from readers above are given back here on the card: the accepted kinds as
    // its label, the drop help as its help.
    Accessibility::setTraits(this, {.role = QAccessible::Grouping,
                                    .label = [] { return std::string(Texts::acceptedKinds); },
                                    .help = [] { return std::string(Texts::dropHelp); }});
}

QPainterPath UploadDropZoneView::outlinePath() const {
    // Eight points inside the card's edge, rounded less than the card so the two stay parallel.
    QPainterPath path;
    // An inset of 8 on both sides leaves nothing to draw once the card is 16 or less in width or
    // height; the path then stays empty and drawing it has no effect.
    const QRectF inset = QRectF(rect()).adjusted(8, 8, -8, -8);
    if (inset.width() > 0 && inset.height() > 0) {
        // The radius may not exceed half of either side. A card of 400 by 200 has an inset of 384
        // by 184 and keeps 16, while one of 400 by 40 has an inset height of 24 and gets 12.
        const double radius = std::min({16.0, inset.width() / 2, inset.height() / 2});
        path.addRoundedRect(inset, radius, radius);
    }
    return path;
}

void UploadDropZoneView::paintEvent(QPaintEvent* event) {
    // The base class fills the card first; an outline drawn before this call would be covered by
    // that fill.
    UploadCardView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = SystemColor::secondaryLabel().resolve(this);
    // The alpha is multiplied and not replaced, so a label colour that is already translucent
    // becomes fainter in proportion: 0.5 turns into 0.15.
    ink.setAlphaF(ink.alphaF() * 0.3);
    QPen pen(ink, 1.5);
    // Six points drawn, five skipped; Qt counts dashes in line widths.
    pen.setDashPattern({6 / 1.5, 5 / 1.5});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outlinePath());
}

// ---- UploadCheckingCardView

UploadCheckingCardView::UploadCheckingCardView(QWidget* parent)
    : UploadCardView(parent) {
    // The labels are not kept as members because nothing on this card changes after construction.
    auto* column = centredColumn(this, 520, 4);
    auto* title = makeLabel(std::string(Texts::filesAppear), Brand::font(13, FontWeight::medium()),
                            Brand::textPrimary(), this);
    title->setAlignment(Label::Alignment::center);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* hint = makeLabel(std::string(Texts::keepAdding), UploadStyle::smallFont(),
                           SystemColor::secondaryLabel(), this);
    hint->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    hint->setAlignment(Label::Alignment::center);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    // The height stays at 120 whatever the wrapped hint needs, so a longer text has to fit within
    // it.
    setFixedHeight(120);
    hideFromReaders({title, hint});
    Accessibility::setTraits(this, {.role = QAccessible::Grouping,
                                    .label = [] { return std::string(Texts::filesAppear); },
                                    .help = [] { return std::string(Texts::keepAdding); }});
}

// ---- UploadNoticeView

UploadNoticeView::UploadNoticeView(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , clock_(clock) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    auto* icon = new ImageView(this);
    icon->setImage(SymbolImage::named("checkmark", 13, FontWeight::semibold()));
    icon->setTint(UploadStyle::accent());
    row->addWidget(icon);
    text_ = makeLabel("", UploadStyle::bodyFont(), Brand::textPrimary(), this);
    text_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    // A long notice grows to three lines; beyond that the last visible line ends in a truncation
    // mark.
    text_->setMaximumNumberOfLines(3);
    text_->setTruncatesLastVisibleLine(true);
    row->addWidget(text_, 1);
    auto* dismiss = new PillButton("", "xmark", PillButton::Tone::plain, PillButton::Size::small, this);
    dismiss->setToolTip(QString::fromUtf8(Texts::dismiss.data(), Texts::dismiss.size()));
    // The button has an icon and an empty title, so the tooltip's text also serves as its name for
    // screen readers.
    dismiss->setAccessibleName(dismiss->toolTip());
    // The click just raises onDismiss. The bar stays on screen until the owner answers by calling
    // show() without a notice.
    QObject::connect(dismiss, &QAbstractButton::clicked, this, [this] { onDismiss(); });
    dismiss_ = dismiss;
    row->addWidget(dismiss);
    setMaximumWidth(maxWidth);
    // The label is a function that reads text_ when it is called, so it follows the notice without
    // being set again.
    Accessibility::setTraits(this,
                             {.role = QAccessible::Grouping, .label = [this] { return text_->text(); }});
    setVisible(false);
}

// Shows a new notice and starts its timer, or takes the bar away when there is none. This overload
// hides QWidget::show() inside the class, which is why visibility is changed through setVisible().
void UploadNoticeView::show(const std::optional<UploadPage::Notice>& notice) {
    if (!notice) {
        // The rule is also told that the notice has gone, and the timer is cancelled so that it
        // cannot raise onDismiss for a bar that is already hidden.
        rule_.show(notice);
        timer_.cancel();
        setVisible(false);
        return;
    }
    // When the rule declines the notice, the text, the announcement and the running timer are left
    // as they are, so a repeated call does not extend the display time.
    if (!rule_.show(notice)) {
        return;
    }
    text_->setText(notice->text);
    setVisible(true);
    // The size is fitted after the text is set, because the number of wrapped lines decides the
    // height.
    adjustSize();
    Announcements::post({notice->text, 50});
    // The previous notice's timer must not end the new one. With six seconds each, a notice at 0
    // followed by another at 4 would otherwise lose the second one at 6, after two seconds;
    // restarted, it stays until 10.
    timer_.cancel();
    timer_ = lifetime_.spawn([this]() -> Async<void> {
        const auto ended = co_await clock_.sleepReporting(Texts::noticeDuration);
        // Dismissal needs a sleep that ran its full length; with a different ending the task
        // finishes and leaves the notice alone.
        if (ended != SleepEnd::elapsed) {
            co_return;
        }
        // A handler may answer with an empty show(), which cancels timer_ while this task is still
        // inside the call. Keep this as the last statement.
        onDismiss();
    });
}

void UploadNoticeView::paintEvent(QPaintEvent*) {
    // A translucent bar: the card's fill at 94 %, its stroke and a soft shadow.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves room inside the widget for the shadow. At a height of 40 the bar spans 1 to 38, and
    // the shadow, moved down by 1.5, spans 2.5 to 39.5 and is not clipped.
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -2);
    QPainterPath shadow;
    shadow.addRoundedRect(bounds.translated(0, 1.5), 12, 12);
    painter.fillPath(shadow, QColor(0, 0, 0, 28));
    QPainterPath path;
    path.addRoundedRect(bounds, 12, 12);
    QColor fill = UploadStyle::cardFill().resolve(this);
    fill.setAlphaF(0.94);
    painter.fillPath(path, fill);
    painter.setPen(QPen(UploadStyle::cardStroke().resolve(this), 1));
    painter.drawPath(path);
}

// ---- UploadEarlierStrip

UploadEarlierStrip::UploadEarlierStrip(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 14, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(
        makeLabel("Earlier uploads", Brand::font(13, FontWeight::semibold()), Brand::textPrimary(), this));
    auto* note =
        makeLabel("Uploads stay here for 30 days. Files that need attention stay until you remove them.",
                  UploadStyle::smallFont(), Brand::textSecondary(), this);
    header->addWidget(note, 1);
    column->addLayout(header);
    auto* row = new QPushButton(this);
    row->setFlat(true);
    row->setFixedHeight(34);
    row->setCursor(Qt::PointingHandCursor);
    // The button paints no frame or background of its own; what shows in the row comes from the
    // labels laid out on top of it.
    row->setStyleSheet("QPushButton { border: none; background: transparent; text-align: left; }");
    auto* content = new QHBoxLayout(row);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    rowTitle_ = makeLabel("", Brand::font(13, FontWeight::medium()), Brand::textPrimary(), row);
    rowSummary_ = makeLabel("", Brand::tabularFont(12.5, FontWeight::regular()), Brand::textSecondary(), row);
    outcome_ = makeLabel("", UploadStyle::smallMediumFont(), Brand::textSecondary(), row);
    content->addWidget(rowTitle_);
    // The summary takes the spare width, which pushes the outcome and its icon to the right end.
    content->addWidget(rowSummary_, 1);
    outcomeIcon_ = new ImageView(row);
    outcomeIcon_->setFixedSize(14, 14);
    Accessibility::setElement(outcomeIcon_, false);
    content->addWidget(outcomeIcon_);
    // The row's spacing is 8; the negative spacer takes 4 of it back so that the icon sits closer
    // to its text.
    content->addSpacing(4 - 8);
    content->addWidget(outcome_);
    // Clicks have to pass through the labels to the button beneath. Without this attribute a press
    // on the text would land on a label and not on the row.
    for (QWidget* label : std::initializer_list<QWidget*>{rowTitle_, rowSummary_, outcome_, outcomeIcon_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QObject::connect(row, &QPushButton::clicked, this, [this] { onOpen(); });
    row_ = row;
    column->addWidget(row);
}

void UploadEarlierStrip::show(const std::vector<UploadHistoryGroup>& groups) {
    if (groups.empty()) {
        // Forgetting the presentation makes the next non-empty call fill the row again, even for
        // the same group. The labels keep their old text, and visibility is not changed here.
        shown_.reset();
        return;
    }
    // The groups may come in any order. The comparison is strict, so of two groups with the same
    // start the earlier one in the list is taken.
    const UploadHistoryGroup* newest = &groups.front();
    for (const auto& group : groups) {
        if (group.startedAt > newest->startedAt) {
            newest = &group;
        }
    }
    // The presentation is built before comparing, so a change of locale or time zone that alters
    // the texts updates the row even when the group is the same.
    auto presentation = UploadPresenter::earlier(*newest, UploadText::locale(), Text::TimeZone::current());
    if (shown_ == presentation) {
        return;
    }
    shown_ = presentation;
    rowTitle_->setText(presentation.title);
    std::string summary = presentation.time;
    if (!presentation.summary.empty()) {
        // The separator appears when both parts exist: "14:05" and "12 files" give "14:05 · 12
        // files", while an empty time leaves "12 files" alone.
        summary += (summary.empty() ? "" : " · ") + presentation.summary;
    }
    rowSummary_->setText(summary);
    outcome_->setText(presentation.outcome);
    using T = UploadPresenter::StatusTone;
    // Text colour, symbol, tint and icon visibility are chosen from the same tone in four places
    // below; a new tone has to be handled in each of them.
    outcome_->setTextColor(presentation.tone == T::accent    ? UploadStyle::accentText()
                           : presentation.tone == T::warning ? UploadStyle::warningText()
                                                             : Brand::textSecondary());
    outcomeIcon_->setImage(presentation.tone == T::accent
                               ? SymbolImage::named("checkmark", 11, FontWeight::semibold())
                           : presentation.tone == T::warning
                               ? SymbolImage::named("exclamationmark.circle", 11, FontWeight::semibold())
                               : std::nullopt);
    outcomeIcon_->setTint(presentation.tone == T::accent    ? UploadStyle::accent()
                          : presentation.tone == T::warning ? UploadStyle::warning()
                                                            : SystemColor::secondaryLabel());
    outcomeIcon_->setVisible(presentation.tone != T::muted);
    // The button has no text of its own, so the name for screen readers is put together from the
    // texts of its labels.
    row_->setAccessibleName(
        QString::fromStdString(presentation.title + ", " + summary + ", " + presentation.outcome));
    row_->setToolTip("Earlier");
}

// ---- UploadDetailsSheet

UploadDetailsSheet::UploadDetailsSheet(std::string heading, std::string text,
                                       std::function<bool(std::string)> copy,
                                       std::function<void()> onCopyFailed, QWidget* parent)
    : QDialog(parent)
    , text_(std::move(text))
    , copy_(std::move(copy))
    , onCopyFailed_(std::move(onCopyFailed)) {
    setObjectName("UploadDetailsSheet");
    setWindowTitle(QString::fromStdString(heading));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(512);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(
        makeLabel(heading, UploadStyle::headlineFont().withPointSize(15), Brand::textPrimary(), this));
    auto* note = makeLabel(std::string(Texts::detailsExplanation), UploadStyle::bodyFont(),
                           SystemColor::secondaryLabel(), this);
    note->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    note->setPreferredMaxLayoutWidth(464);
    column->addWidget(note);
    auto* body = new QTextEdit(this);
    body->setReadOnly(true);
    // Read from the member, because the parameter of the same content was moved from in the
    // initialiser list.
    body->setPlainText(QString::fromStdString(text_));
    body->setFont(Brand::monoFont(12, FontWeight::regular()).qfont());
    body->setMinimumHeight(80);
    // Between 80 and 256 the box follows the layout; longer details scroll inside it.
    body->setMaximumHeight(256);
    body->setAccessibleName(QString::fromStdString(heading));
    column->addWidget(body);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    copyButton_ = new QPushButton(QString::fromUtf8(Texts::copy.data(), Texts::copy.size()), this);
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would take
    // Return. With this off, Return goes to Done although Copy has the initial focus, and Space
    // still presses Copy.
    copyButton_->setAutoDefault(false);
    doneButton_ = new QPushButton(QString::fromUtf8(Texts::done.data(), Texts::done.size()), this);
    doneButton_->setDefault(true);
    buttons->addWidget(copyButton_);
    buttons->addWidget(doneButton_);
    column->addLayout(buttons);
    QObject::connect(copyButton_, &QPushButton::clicked, this, [this] {
        // Both callbacks are called without a check, and an empty std::function would throw, so
        // the creator must supply both. After a success the button keeps its "copied" text for as
        // long as the sheet exists.
        if (copy_(text_)) {
            copyButton_->setText(QString::fromUtf8(Texts::copied.data(), Texts::copied.size()));
        } else {
            onCopyFailed_();
        }
    });
    // Done and Escape both close the sheet; the screen hears of it through `finished`.
    QObject::connect(doneButton_, &QPushButton::clicked, this, &QDialog::accept);
    copyButton_->setFocus();
}

} // namespace korvane
