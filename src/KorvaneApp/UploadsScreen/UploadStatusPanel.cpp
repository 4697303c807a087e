/*
 * Draws the card that reports the state of an upload: glyph or spinner, texts, buttons, progress
 * bar and counts. UploadStatusPanel builds its children once, and apply() then sets them from each
 * new presentation; the click handlers look their action up in presentation_ when they run.
 * UploadBarView gets its state from apply() and paints it together with the running animations.
 * Two flags change the panel's form: narrow_, set from outside, and hugging_, which apply()
 * derives from an empty queue view. measure() has to follow changes of text, buttons or width,
 * since it settles whether the quiet or the overflow button shows.
 */
#include "KorvaneApp/UploadsScreen/UploadStatusPanel.h"

#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

// ---- UploadBarView

namespace {
// The fill's end as a fraction of the bar: the clamped value, none without a fill of that kind.
std::optional<double> fillFraction(const UploadPresenter::Bar& bar) {
    using M = UploadPresenter::Bar::Mode;
    if (bar.mode != M::value && bar.mode != M::muted) {
        return std::nullopt;
    }
    // 45 gives 0.45 and 130 gives 1, so the fill never runs past the bar.
    return std::clamp(bar.value, 0, 100) / 100.0;
}
} // namespace

UploadBarView::UploadBarView(QWidget* parent)
    : QWidget(parent)
    , animations_(std::make_unique<KeyedAnimations>(this)) {
    // paintEvent() asks the animations for their present values, so a frame needs no more than a
    // repaint.
    animations_->onFrame = [this] { update(); };
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setTraits(this, {.role = QAccessible::ProgressBar,
                                    .label = [] { return std::string(UploadPresenter::Page::progressLabel); },
                                    .value = [this]() -> std::optional<int> {
                                        using M = UploadPresenter::Bar::Mode;
                                        // An indeterminate bar has no figure to read out, so it
                                        // reports none rather than 0.
                                        if (bar_.mode == M::value || bar_.mode == M::muted) {
                                            return bar_.value;
                                        }
                                        return std::nullopt;
                                    }});
}

UploadBarView::~UploadBarView() = default;

void UploadBarView::apply(const UploadPresenter::Bar& bar, bool shimmer) {
    if (bar == bar_ && shimmer == shimmer_) {
        return;
    }
    // Taken before bar_ is overwritten, as the fill animates from the old value to the new.
    const auto previousFill = fillFraction(bar_);
    bar_ = bar;
    shimmer_ = shimmer;
    setToolTip(bar.title ? QString::fromStdString(*bar.title) : QString());
    Accessibility::setElement(this, bar.mode != UploadPresenter::Bar::Mode::none);
    updateMotion(previousFill);
    update();
}

void UploadBarView::updateMotion(std::optional<double> previousFill) {
    using M = UploadPresenter::Bar::Mode;
    // Reduced motion, or a bar out of a window, stops all three animations; the bar then paints
    // its resting state.
    const bool moves = !AccessibilitySettings::reduceMotion() && isInWindow(this);
    // Running animations are kept, not restarted, so that renders ten times a second leave them be.
    if (moves && bar_.mode == M::indeterminate) {
        if (!animations_->contains("slide")) {
            // In fractions of the bar's width, so that a resize keeps the motion in proportion.
            animations_->add("slide", {.keyPath = "transform.translation.x",
                                       .from = {-0.3},
                                       .to = {1.0},
                                       .duration = 1.4,
                                       .curve = TimingCurve::easeInEaseOut(),
                                       .repeatCount = Animation::repeatsForever});
        }
    } else {
        animations_->remove("slide");
    }
    if (moves && shimmer_ && bar_.mode != M::none) {
        if (!animations_->contains("shimmer")) {
            // In fractions of the fill's width: the sheen, 0.4 of it wide, crosses it whole.
            animations_->add("shimmer", {.keyPath = "transform.translation.x",
                                         .from = {0},
                                         .to = {1.4},
                                         .duration = 2.4,
                                         .curve = TimingCurve::easeInEaseOut(),
                                         .repeatCount = Animation::repeatsForever});
        }
    } else {
        animations_->remove("shimmer");
    }
    const auto fill = fillFraction(bar_);
    // Needs a fill on both sides: coming from indeterminate, or from event() with no previous
    // fill, the bar stands at its value at once. An unchanged fraction touches nothing, so a
    // running change goes on to its end. Caught at 0.37 on the way to 0.40, a new value of 50 runs
    // from 0.37 to 0.5.
    if (moves && fill && previousFill && *previousFill != *fill) {
        // From where the fill shows now, so that a change during a change goes on smoothly.
        const double shown = animations_->presentation("fill", *previousFill);
        animations_->add("fill", {.keyPath = "bounds.size.width",
                                  .from = {shown},
                                  .to = {*fill},
                                  .duration = 0.3,
                                  .curve = TimingCurve::easeInEaseOut()});
    } else if (!moves || !fill) {
        // With motion stopped or no fill left, a leftover animation would keep paintEvent() from
        // showing the plain value.
        animations_->remove("fill");
    }
}

bool UploadBarView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Motion starts once the bar is in a window and stops when it leaves.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
        event->type() == QEvent::ParentChange) {
        // Passing no previous fill shows the value at once instead of growing it whenever the bar
        // appears.
        updateMotion(std::nullopt);
    }
    return handled;
}

void UploadBarView::paintEvent(QPaintEvent*) {
    using M = UploadPresenter::Bar::Mode;
    if (bar_.mode == M::none) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, w, h), 3, 3);
    painter.fillPath(track, UploadStyle::wash().resolve(this));
    // Cuts everything drawn from here on to the rounded track: the sliding segment passes both
    // ends and the tail has square corners.
    painter.setClipPath(track);
    const double value = std::clamp(bar_.value, 0, 100) / 100.0;
    double fillEnd = 0;
    QRectF fill;
    // At a width of 200 the segment is 60 wide and slides from −60 to 200, so it enters and leaves
    // wholly out of sight.
    if (bar_.mode == M::indeterminate) {
        // Still with reduce motion: the segment stands at the start.
        fill = QRectF(animations_->presentation("slide", 0) * w, 0, 0.3 * w, h);
    } else {
        // Without a running change presentation() falls back to value, so the fill rests at its
        // true place.
        fillEnd = w * animations_->presentation("fill", value);
        fill = QRectF(0, 0, fillEnd, h);
    }
    QPainterPath fillPath;
    fillPath.addRoundedRect(fill, 3, 3);
    painter.fillPath(fillPath,
                     (bar_.mode == M::muted ? UploadStyle::track() : UploadStyle::accent()).resolve(this));
    if (const auto sweep = animations_->presentation("shimmer")) {
        // For a fill of 100 from the left edge the sheen is 40 wide: at sweep 0 x is −40, at 1.4
        // it is 100, so it starts just before the fill and ends just past it.
        const double sheen = 0.4 * fill.width();
        const double x = fill.left() - sheen + (*sweep)[0] * fill.width();
        QLinearGradient gradient(x, 0, x + sheen, 0);
        gradient.setColorAt(0, QColor(255, 255, 255, 0));
        gradient.setColorAt(0.5, QColor(255, 255, 255, 89));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        // The narrower clip has to end with the sheen: the tail is drawn next and lies outside the
        // fill.
        painter.save();
        painter.setClipPath(fillPath, Qt::IntersectClip);
        painter.fillRect(QRectF(x, 0, sheen, h), gradient);
        painter.restore();
    }
    if (bar_.mode == M::value || bar_.mode == M::muted) {
        // The tail gets only what the fill leaves of the bar: at a width of 200, with the fill
        // ending at 180, a tail of 30 asks for 60 and gets 20. It starts at the animated end, so
        // it moves along with the fill.
        const double tail = std::min(w * std::min(bar_.tail, 100) / 100.0, w - fillEnd);
        if (tail > 0) {
            painter.fillRect(QRectF(fillEnd, 0, tail, h), UploadStyle::warning().resolve(this));
        }
    }
}

// ---- UploadStatusPanel

namespace {

Label* label(const Font& font, const DynamicColor& color, QWidget* parent) {
    auto* label = new Label("", parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    return label;
}

// Builds a figure with its word and returns the box around both; figure gives the caller the label
// to update. The figure has to stay a direct child of the box, as apply() shows and hides the pair
// through its parentWidget().
QWidget* countView(const std::string& word, bool warning, Label*& figure, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (warning) {
        auto* dot = new ImageView(box);
        dot->setImage(Image::drawn(QSizeF(7, 7), true, [](QPainter& painter, const QRectF& rect) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::black);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(rect);
        }));
        dot->setTint(UploadStyle::warning());
        dot->setFixedSize(7, 7);
        row->addWidget(dot);
    }
    figure = label(Brand::monoFont(13, FontWeight::medium()), Brand::textPrimary(), box);
    figure->setText("0");
    row->addWidget(figure);
    row->addWidget(new Label(word, box));
    // The item just added is the last one and is known to be a Label, so the cast holds; another
    // kind of widget added in between would break it.
    static_cast<Label*>(row->itemAt(row->count() - 1)->widget())->setFont(UploadStyle::smallFont());
    static_cast<Label*>(row->itemAt(row->count() - 1)->widget())->setTextColor(Brand::textSecondary());
    return box;
}

} // namespace

// ---- UploadDetailLink

namespace {
Font detailLinkFont() {
    return Brand::font(13, FontWeight::medium());
}
} // namespace

UploadDetailLink::UploadDetailLink(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName("UploadDetailLink");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The link never gives up room: the detail before it is what truncates.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void UploadDetailLink::setTitle(const std::string& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    setText(QString::fromStdString(title));
    setAccessibleName(QString::fromStdString(title));
    // The width hint comes from the title and the size policy is fixed, so without this the layout
    // would keep the old width and cut a longer title.
    updateGeometry();
    update();
}

QSize UploadDetailLink::sizeHint() const {
    const QFontMetricsF metrics(detailLinkFont().qfont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromStdString(title_)))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void UploadDetailLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = detailLinkFont().qfont();
    painter.setFont(font);
    painter.setPen(UploadStyle::accent().resolve(this));
    const QFontMetricsF metrics(font);
    // drawText() takes the baseline, not the top: at a height of 20, with a font height of 16 and
    // an ascent of 12, that is 2 + 12 = 14.
    painter.drawText(QPointF(0, (height() - metrics.height()) / 2 + metrics.ascent()),
                     QString::fromStdString(title_));
}

// ---- UploadStatusPanel

UploadStatusPanel::UploadStatusPanel(QWidget* parent)
    : UploadCardView(parent) {
    setObjectName("UploadStatusPanel");
    setShadow(true);
    // The default way to speak, kept in a member so that it can be replaced; an alert is posted at
    // 90, other texts at 50.
    announce = [](const std::string& text, bool urgent) { Announcements::post({text, urgent ? 90 : 50}); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    makeTile();
    top->addWidget(tile_);
    makeTextColumn();
    // The stretch gives the texts all the width the tile and buttons leave, which is what
    // measure() later tests.
    top->addWidget(textColumn_, 1);
    makeButtons(top);
    column->addLayout(top);

    bar_ = new UploadBarView(this);
    column->addWidget(bar_);
    makeCounts();
    column->addWidget(counts_);

    // The wide form's height; setNarrow() changes it to 164 and an empty view lifts it altogether.
    setFixedHeight(146);
    Accessibility::setTraits(this, {.role = QAccessible::Grouping,
                                    .label = [] { return std::string(UploadPresenter::Page::statusLabel); }});
}

// The washed tile of the glyph, or of the spinner while work goes on.
void UploadStatusPanel::makeTile() {
    tile_ = new UploadCardView(this);
    tile_->setFillColor(UploadStyle::wash());
    tile_->setStrokeColor(std::nullopt);
    tile_->setCornerRadius(10);
    tile_->setFixedSize(40, 40);
    glyph_ = new ImageView(tile_);
    glyph_->setGeometry(11, 11, 18, 18);
    spinner_ = new SpinnerView(16, 3.5, 7, 1.6, 8, tile_);
    spinner_->move(12, 12);
    spinner_->hide();
}

// The eyebrow, the headline with its details button, and the line of detail with its link.
void UploadStatusPanel::makeTextColumn() {
    textColumn_ = new QWidget(this);
    auto* texts = new QVBoxLayout(textColumn_);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    eyebrow_ = label(UploadStyle::captionSemiboldFont(), Brand::textSecondary(), textColumn_);
    texts->addWidget(eyebrow_);
    texts->addSpacing(1);
    auto* headlineRow = new QHBoxLayout;
    headlineRow->setSpacing(6);
    headline_ = label(UploadStyle::headlineFont(), Brand::textPrimary(), textColumn_);
    headlineRow->addWidget(headline_);
    auto* details =
        new PillButton("", "info.circle", PillButton::Tone::plain, PillButton::Size::small, textColumn_);
    details->setToolTip("Details");
    details->setAccessibleName("Details");
    QObject::connect(details, &QAbstractButton::clicked, this, [this] { onDetails(); });
    detailsButton_ = details;
    headlineRow->addWidget(details);
    headlineRow->addStretch(1);
    texts->addLayout(headlineRow);
    detail_ = label(Brand::tabularFont(13, FontWeight::regular()), Brand::textSecondary(), textColumn_);
    detail_->setMaximumNumberOfLines(1);
    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(4);
    detailRow->addWidget(detail_, 1);
    detailLink_ = new UploadDetailLink(textColumn_);
    detailLink_->hide();
    QObject::connect(detailLink_, &QAbstractButton::clicked, this, [this] {
        // Connected once for the panel's life, so the action is read at the click and belongs to
        // the presentation then showing; the test covers a click while there is no such action.
        if (presentation_ && presentation_->detailLink) {
            onAction(*presentation_->detailLink);
        }
    });
    detailRow->addWidget(detailLink_, 0, Qt::AlignTop);
    texts->addLayout(detailRow);
    // Ignored drops the texts' own width wishes, so a long headline cannot hold the panel wide,
    // and the column can shrink far enough for the quiet button to fold.
    textColumn_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The quiet, overflow and primary buttons at the end of the top row.
void UploadStatusPanel::makeButtons(QHBoxLayout* top) {
    quiet_ = new PillButton("", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular, this);
    overflow_ = new PillButton("", "ellipsis", PillButton::Tone::plain, PillButton::Size::regular, this);
    primary_ = new PillButton("", std::nullopt, PillButton::Tone::primary, PillButton::Size::regular, this);
    overflow_->hide();
    top->addWidget(quiet_);
    top->addWidget(overflow_);
    top->addWidget(primary_);
    QObject::connect(primary_, &QAbstractButton::clicked, this, [this] {
        if (presentation_ && presentation_->primary) {
            onAction(*presentation_->primary);
        }
    });
    QObject::connect(quiet_, &QAbstractButton::clicked, this, [this] {
        if (presentation_ && presentation_->quiet) {
            onAction(*presentation_->quiet);
        }
    });
    QObject::connect(overflow_, &QAbstractButton::clicked, this, [this] { showOverflowMenu(); });
}

// The quiet action, in a menu when the panel is too narrow to show its button.
void UploadStatusPanel::showOverflowMenu() {
    if (!presentation_ || !presentation_->quiet) {
        return;
    }
    auto* menu = new QMenu(this);
    // Each opening makes a new menu, which deletes itself on closing instead of piling up under
    // the panel.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    overflowMenu_ = menu;
    auto* item = menu->addAction(QString::fromStdString(presentation_->quiet->label));
    item->setEnabled(!presentation_->quiet->disabled);
    QObject::connect(item, &QAction::triggered, this, [this] {
        // popup() returns at once, so renders go on while the menu is open and may have replaced
        // the quiet action or taken it away.
        if (presentation_ && presentation_->quiet) {
            onAction(*presentation_->quiet);
        }
    });
    menu->popup(overflowMenuPosition());
}

void UploadStatusPanel::makeCounts() {
    counts_ = new QWidget(this);
    auto* countsRow = new QHBoxLayout(counts_);
    countsRow->setContentsMargins(0, 0, 0, 0);
    countsRow->setSpacing(28);
    countsRow->addWidget(countView("Uploaded", false, uploaded_, counts_));
    countsRow->addWidget(countView("To go", false, toGo_, counts_));
    // Kept apart from its figure because it hides alone when nothing needs attention.
    attentionBox_ = countView("Need attention", true, attention_, counts_);
    countsRow->addWidget(attentionBox_);
    countsRow->addStretch(1);
}

void UploadStatusPanel::setNarrow(bool narrow) {
    if (narrow_ == narrow) {
        return;
    }
    narrow_ = narrow;
    // While the panel hugs its content its height is free; apply() reads narrow_ when it fixes the
    // height again.
    if (!hugging_) {
        setFixedHeight(narrow ? 164 : 146);
    }
    // The second line for the detail goes with the extra height, 164 against 146; it needs the
    // wrapping set below to be used at all.
    detail_->setMaximumNumberOfLines(narrow ? 2 : 1);
    if (narrow) {
        detail_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    } else {
        detail_->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    }
}

void UploadStatusPanel::setButton(PillButton* button, const std::optional<UploadPresenter::Action>& action,
                                  bool primary) {
    if (!action) {
        button->hide();
        return;
    }
    // Shows the quiet button even when it is folded away, so showFold() has to run after this.
    button->show();
    if (button->title() != action->label) {
        button->setTitle(action->label);
    }
    button->setEnabled(!action->disabled);
    const auto tip = primary ? action->tooltip() : action->title;
    button->setToolTip(tip ? QString::fromStdString(*tip) : QString());
    if (primary) {
        const auto tone = action->accent ? PillButton::Tone::primary : PillButton::Tone::secondary;
        if (button->tone() != tone) {
            button->setTone(tone);
        }
    }
    // Comes after the tone, which decides the colour of the keys.
    showImage(button, *action, primary);
}

void UploadStatusPanel::showImage(PillButton* button, const UploadPresenter::Action& action, bool primary) {
    // Add Folder on the primary button carries its folder; any other command with a key
    // equivalent shows the keys after its title. Without either the image goes and the
    // position stays as it was.
    ButtonImage wanted;
    if (primary && action.id == UploadPresenter::ActionID::addFolder) {
        wanted.symbol = "folder";
    } else if (action.shortcut) {
        wanted.shortcut = *action.shortcut;
        // On the primary tone the keys take the title's colour at 0.75 opacity; elsewhere the
        // secondary label colour keeps its own alpha.
        QColor ink = primary && button->tone() == PillButton::Tone::primary
                         ? button->titleColor()
                         : SystemColor::secondaryLabel().resolve(button);
        ink.setAlphaF(primary && button->tone() == PillButton::Tone::primary ? 0.75 : ink.alphaF());
        wanted.color = ink.rgba();
    }
    // What each button shows is remembered, so a render that wants the same image neither draws
    // nor sets it again.
    ButtonImage& shown = button == primary_ ? primaryImage_ : quietImage_;
    if (shown == wanted) {
        return;
    }
    shown = wanted;
    if (wanted.symbol) {
        // Symbol and glyph are set separately on the button: the one not wanted is emptied first,
        // or both could be set at once.
        button->setGlyph(std::nullopt);
        button->setImageTrailing(false);
        button->setSymbol(wanted.symbol);
    } else if (wanted.shortcut) {
        button->setSymbol(std::nullopt);
        button->setGlyph(UploadStyle::shortcutImage(*wanted.shortcut, QColor::fromRgba(wanted.color)));
        button->setImageTrailing(true);
    } else {
        button->setSymbol(std::nullopt);
        button->setGlyph(std::nullopt);
    }
}

bool UploadStatusPanel::event(QEvent* event) {
    const bool handled = UploadCardView::event(event);
    // The keys' colour is the appearance's: the images are drawn again in the new one.
    if (Appearance::affects(event) && presentation_) {
        if (presentation_->quiet) {
            showImage(quiet_, *presentation_->quiet, false);
        }
        if (presentation_->primary) {
            showImage(primary_, *presentation_->primary, true);
        }
    }
    return handled;
}

void UploadStatusPanel::apply(const UploadPresenter::Presentation& presentation, bool finishing,
                              const UploadScreenRules::CountFigures& counts) {
    // Needed below to tell whether the quiet label changed; presentation_ has to hold the new one
    // before the calls that read it, such as showFold() and measure().
    const auto previous = presentation_;
    presentation_ = presentation;

    // The spinner glyph spins unless motion is reduced; then it is the still arrows.
    const bool spins =
        presentation.glyph == UploadPresenter::Glyph::spinner && !AccessibilitySettings::reduceMotion();
    spinner_->setVisible(spins);
    glyph_->setVisible(!spins);
    if (spins) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    glyph_->setImage(UploadStyle::glyphImage(presentation.glyph, 18));
    using T = UploadPresenter::Tone;
    glyph_->setTint(presentation.tone == T::accent    ? UploadStyle::accent()
                    : presentation.tone == T::warning ? UploadStyle::warning()
                                                      : SystemColor::secondaryLabel());

    eyebrow_->setText(presentation.eyebrow);
    eyebrow_->setToolTip(QString::fromStdString(presentation.eyebrow));
    headline_->setText(presentation.headline);
    detailsButton_->setVisible(presentation.details.has_value());
    detail_->setText(presentation.detail);
    detail_->setToolTip(QString::fromStdString(presentation.spokenDetail()));
    if (presentation.detailLink) {
        detailLink_->setTitle(presentation.detailLink->label);
    }
    detailLink_->setVisible(presentation.detailLink.has_value());

    const auto label = [](const std::optional<UploadPresenter::Presentation>& p) {
        return p && p->quiet ? std::optional<std::string>(p->quiet->label) : std::nullopt;
    };
    // The fold is measured against one label's width, so another label starts unfolded. The same
    // label keeps its fold, or a render would bring the button back into a column too narrow for
    // it.
    if (label(previous) != label(presentation_)) {
        fold_.reset();
    }
    setButton(quiet_, presentation.quiet, false);
    setButton(primary_, presentation.primary, true);
    if (presentation.quiet) {
        const auto more = QString::fromStdString(UploadPresenter::Page::moreLabel(*presentation.quiet));
        overflow_->setAccessibleName(more);
        overflow_->setToolTip(more);
    }
    showFold();
    bar_->apply(presentation.bar, finishing);

    // hugging_ is still the previous render's here. When the view turns empty or stops being so,
    // the block further down sets the row's visibility again from the new value.
    counts_->setVisible(!counts.hidden || !hugging_);
    if (counts.hidden) {
        counts_->setProperty("transparent", true);
        for (auto* figure : {uploaded_, toGo_, attention_}) {
            figure->parentWidget()->setVisible(false);
        }
        Accessibility::setElement(counts_, false);
    } else {
        const auto& locale = UploadText::locale();
        uploaded_->parentWidget()->setVisible(true);
        toGo_->parentWidget()->setVisible(true);
        uploaded_->setText(locale.groupedInteger(counts.uploaded));
        toGo_->setText(locale.groupedInteger(counts.toGo));
        attention_->setText(locale.groupedInteger(counts.attention));
        attentionBox_->setVisible(counts.attention > 0);
        // counts is copied into the label, as the parameter may be gone by the time the text is
        // asked for.
        Accessibility::setTraits(counts_, {.role = QAccessible::Grouping, .label = [counts] {
                                               return UploadScreenRules::countsLabel(counts);
                                           }});
    }

    const bool hug = presentation.view == UploadQueueView::empty;
    // Acts on a change alone. setFixedHeight() had set both the minimum and the maximum, so both
    // are lifted to let the card shrink to its content, with the bar and counts already out.
    if (hug != hugging_) {
        hugging_ = hug;
        bar_->setVisible(!hug);
        counts_->setVisible(!hug);
        if (hug) {
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            setFixedHeight(narrow_ ? 164 : 146);
        }
    }
    setAccessibleDescription(QString::fromStdString(presentation.short_));

    if (auto announcement = announcements_.next(presentation, isInWindow(this))) {
        announce(announcement->text, announcement->alert);
    }
    // Comes last, as the new texts and buttons decide how much room the column has.
    measure();
}

void UploadStatusPanel::showFold() {
    if (!presentation_ || !presentation_->quiet) {
        quiet_->hide();
        overflow_->hide();
        return;
    }
    quiet_->setVisible(!fold_.folded());
    overflow_->setVisible(fold_.folded());
}

QPoint UploadStatusPanel::overflowMenuPosition() const {
    return overflow_->mapToGlobal(QPoint(0, overflow_->height() + 4));
}

double UploadStatusPanel::textColumnWidth() const {
    return textColumn_->width();
}

void UploadStatusPanel::measure() {
    if (!presentation_ || !presentation_->quiet) {
        return;
    }
    // The column as it would be with the quiet button out: the panel less the tile, the buttons
    // shown and the spacings.
    if (auto* box = layout()) {
        // Changes just made would be laid out only on a later event; without forcing it here the
        // column could still have its old width.
        box->activate();
    }
    if (fold_.measure(textColumn_->width(), quiet_->sizeHint().width())) {
        showFold();
        if (auto* box = layout()) {
            // Swapping the buttons changes the column again. It is laid out once more but not
            // measured again, so one pass makes at most one change.
            box->activate();
        }
    }
}

void UploadStatusPanel::resizeEvent(QResizeEvent* event) {
    UploadCardView::resizeEvent(event);
    // The width may cross the fold's limit with no new presentation, as when the user drags the
    // window's edge.
    measure();
}

} // namespace korvane
