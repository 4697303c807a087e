/*
 * Builds the small widgets the library grid is made of: the photo tile with its badges, the day
 * heading, the paging band and the floating day pill. The configurable views take plain values,
 * pass them to their children and then place those children by hand; the same placement runs again
 * on a resize, since no Qt layout does it. A tile folds selection, highlight and hover into one
 * state that drives its ring and check mark, with the decisions left to the functions of
 * LibraryGridRules. The pill stores the opacity it is heading for at once and paints the animated
 * one until the fade ends.
 */
#include "KorvaneApp/LibraryScreen/LibraryGridViews.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/OverlayBadge.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/HoverTracker.h"
#include "UI/Label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

const DynamicColor& primaryInk() {
    return Brand::ink();
}
const DynamicColor& tertiaryInk() {
    return Brand::inkSecondary();
}

} // namespace

// `parent` owns the label in the Qt way, so the views keep plain pointers and have nothing to
// delete.
Label* makeTileLabel(const Font& font, const DynamicColor& color, QWidget* parent) {
    auto* label = new Label({}, parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    label->setMaximumNumberOfLines(1);
    return label;
}

// --- LibraryTileBadge ---

LibraryTileBadge::LibraryTileBadge(const std::string& text, QWidget* parent)
    : QWidget(parent)
    , label_(
          makeTileLabel(Brand::monoFont(9.5, FontWeight::medium()), DynamicColor(QColor(Qt::white)), this)) {
    // The text goes in before the size is fixed below, because sizeHint() measures the label.
    label_->setText(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(this, false);
    setFixedSize(sizeHint());
}

// The badge has a fixed size, so a new text has to fix a new one; the resize that follows gives
// the label its new frame.
void LibraryTileBadge::setText(const std::string& text) {
    label_->setText(text);
    setFixedSize(sizeHint());
}

// Adds 5 points on each side and 2 above and below, the insets resizeEvent() takes off again: a
// text of 20 by 12 makes a badge of 30 by 16, and the label gets its 20 by 12 back.
QSize LibraryTileBadge::sizeHint() const {
    const QSize text = label_->sizeHint();
    return {text.width() + 10, text.height() + 4};
}

void LibraryTileBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Black at 153 of 255, which is 60 percent, so the picture still shows through behind the
    // white text.
    painter.setBrush(QColor(0, 0, 0, 153));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

void LibraryTileBadge::resizeEvent(QResizeEvent*) {
    label_->setGeometry(5, 2, width() - 10, height() - 4);
}

// --- LibraryTileView ---

LibraryTileView::LibraryTileView(RemoteImagePipeline& pipeline, QWidget* parent)
    : QWidget(parent)
    , imageView_(new RemoteImageView(this, pipeline))
    , ring_(new SelectionRingView(this))
    , rawBadge_(new LibraryTileBadge("RAW", this))
    , statusBadge_(new OverlayBadge(true, false, this))
    , check_(new SelectionCheckView(22, this)) {
    imageView_->setCornerRadius(6);
    imageView_->setEmptyColor(Brand::controlFill());
    // The children let mouse events through, so clicks reach the tile itself. checkHit() then
    // tells the check mark from the rest of the tile by position, not by which child was under the
    // pointer.
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The same radius as the picture's, so the ring follows its rounded corners.
    ring_->setCornerRadius(6);
    ring_->setLineWidth(3);
    ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until configure() has a photo that calls for them; place() also relies on this flag
    // to skip the status badge.
    rawBadge_->hide();
    statusBadge_->hide();
    // Stacking from the bottom: picture, ring, badges, check.
    ring_->raise();
    rawBadge_->raise();
    statusBadge_->raise();
    check_->raise();
    // Hover is one more input to applySelectionState(), beside the selected and highlighted flags,
    // and its changes are animated.
    hover_ = std::make_unique<HoverTracker>(this, [this](bool hovering) {
        hovering_ = hovering;
        applySelectionState(true);
    });
    AccessibilityTraits traits;
    traits.role = QAccessible::Graphic;
    traits.label = [this] { return accessibleLabel(); };
    Accessibility::setTraits(this, std::move(traits));
}

// Defined here, where HoverTracker is a complete type: the header only forward declares it, and
// unique_ptr needs the whole type to delete it.
LibraryTileView::~LibraryTileView() = default;

// Shows another photo without touching the selected and highlighted flags, which the caller sets
// on their own. The cached accessible label belongs to the previous photo and is dropped. place()
// comes last because the status badge's text and visibility decide its frame.
void LibraryTileView::configure(const PhotoSummary& photo) {
    photo_ = photo;
    imageView_->setSource(libraryTileSource(photo));
    rawBadge_->setVisible(photo.isRaw());
    if (const auto status = photo.statusBadgeText()) {
        statusBadge_->label()->setText(*status);
        statusBadge_->show();
    } else {
        statusBadge_->hide();
    }
    setToolTip(QString::fromStdString(libraryTileToolTip(photo)));
    accessibleLabel_.reset();
    place();
}

// Empty before the first configure(). After that the text is made once, with the time zone and
// locale current at that moment, and kept until the next configure().
std::string LibraryTileView::accessibleLabel() const {
    if (!photo_) {
        return {};
    }
    if (!accessibleLabel_) {
        accessibleLabel_ =
            libraryTileAccessibleLabel(*photo_, Text::TimeZone::current(), Text::Locale::current());
    }
    return *accessibleLabel_;
}

// An unchanged value returns early, so a caller can set the state repeatedly without restarting
// the check mark's animation or reporting another accessibility change.
void LibraryTileView::setSelected(bool selected, bool animated) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    applySelectionState(animated);
}

void LibraryTileView::setHighlighted(bool highlighted, bool animated) {
    if (highlighted == highlighted_) {
        return;
    }
    highlighted_ = highlighted;
    applySelectionState(animated);
}

// Hover is the one flag cleared here; the selected and highlighted flags stay as they are and are
// shown again without animation.
void LibraryTileView::prepareForReuse() {
    hovering_ = false;
    applySelectionState(false);
}

// Brings the ring and the check mark in line with the three flags. The ring is on for a selected
// or highlighted tile and ignores hover, while libraryCheckState() weighs all three for the check.
// Every change of a flag has to be followed by this call.
void LibraryTileView::applySelectionState(bool animated) {
    const bool on = selected_ || highlighted_;
    if (ring_->isOn() != on) {
        ring_->setOn(on);
        ring_->update();
    }
    switch (libraryCheckState(selected_, hovering_, highlighted_)) {
    case LibraryCheckState::checked:
        check_->setState(SelectionCheckView::State::checked, animated);
        break;
    case LibraryCheckState::offered:
        check_->setState(SelectionCheckView::State::offered, animated);
        break;
    case LibraryCheckState::hidden:
        check_->setState(SelectionCheckView::State::hidden, animated);
        break;
    }
    if (photo_) {
        QAccessible::State changed;
        // In this Qt event the bits mark which states changed, not their new values, so `selected`
        // is set for a deselection too.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        if (Accessibility::reporting()) {
            Accessibility::report(event);
        }
    }
}

// The check is a direct child, so its geometry and the point share the tile's coordinates. With
// the mark at 7, 22 wide and a slop of 4, the hit area runs from 3 to 33 on both axes.
bool LibraryTileView::checkHit(QPointF point) const {
    const QRect frame = check_->geometry();
    const bool shown = check_->isVisible() && check_->state() != SelectionCheckView::State::hidden;
    return libraryCheckHit(
        {double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())}, shown,
        point.x(), point.y());
}

void LibraryTileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void LibraryTileView::place() {
    imageView_->setGeometry(rect());
    ring_->setGeometry(rect());
    // The overlays take separate corners: RAW at the bottom right, status at the top right, the
    // check at the top left. In a tile of 200 by 200, a RAW badge of 30 by 16 goes to (164, 178).
    rawBadge_->move(width() - 6 - rawBadge_->width(), height() - 6 - rawBadge_->height());
    // Measuring the status text is the dearest part of a configure; a hidden badge is placed when
    // it shows.
    if (!statusBadge_->isHidden()) {
        // isHidden() reads the badge's own flag, so it is also placed while the tile is not on
        // screen yet, when isVisible() would still be false.
        const QSize status = statusBadge_->sizeHint();
        statusBadge_->setGeometry(width() - 6 - status.width(), 6, status.width(), status.height());
    }
    check_->setGeometry(7, 7, 22, 22);
}

// --- LibraryDayHeaderView ---

LibraryDayHeaderView::LibraryDayHeaderView(QWidget* parent)
    : QWidget(parent)
    , label_(makeTileLabel(Brand::font(14, FontWeight::semibold()), primaryInk(), this))
    , detail_(makeTileLabel(Brand::tabularFont(12, FontWeight::regular()), tertiaryInk(), this)) {
    AccessibilityTraits traits;
    traits.role = QAccessible::StaticText;
    // Joins the two texts into one spoken name: "Monday" and "12 photos" give "Monday, 12 photos".
    // If either is empty the other stands alone, without the comma.
    traits.label = [this] {
        std::string text = label_->text();
        if (!detail_->text().empty()) {
            text += (text.empty() ? "" : ", ") + detail_->text();
        }
        return text;
    };
    Accessibility::setTraits(this, std::move(traits));
}

// New texts or a new inset change the frames without a resize event, so place() is called here as
// well.
void LibraryDayHeaderView::configure(const std::string& label, const std::string& detail, double inset) {
    label_->setText(label);
    detail_->setText(detail);
    inset_ = inset;
    place();
}

void LibraryDayHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// The label gets its natural width up to the space between the insets, and the detail what is left
// after a gap of 10. With a width of 300, an inset of 20 and a label 100 wide, the detail starts
// at 130 and gets 150; a label of 250 or more leaves it no width.
void LibraryDayHeaderView::place() {
    // The heading's baseline band sits 12 points above the header's bottom edge.
    const QSize labelSize = label_->sizeHint();
    const int labelWidth = std::max(0, std::min(int(width() - 2 * inset_), labelSize.width()));
    // Measured from the bottom: a label 18 tall lands at 20 in a header of 50 and at 30 in one of
    // 60.
    const int labelTop = height() - 12 - labelSize.height();
    label_->setGeometry(int(inset_), labelTop, labelWidth, labelSize.height());
    const QSize detailSize = detail_->sizeHint();
    const int x = int(inset_) + labelWidth + 10;
    const int detailTop = labelTop + (labelSize.height() - detailSize.height()) / 2;
    detail_->setGeometry(x, detailTop, std::max(0, int(width() - inset_) - x), detailSize.height());
}

// --- LibraryFooterView ---

LibraryFooterView::LibraryFooterView(QWidget* parent)
    : QWidget(parent)
    , spinner_(new SpinnerView(16, 3.5, 7, 1.5, 8, this))
    , label_(makeTileLabel(Brand::tabularFont(12, FontWeight::regular()), tertiaryInk(), this))
    , button_(
          new PillButton("Try Again", std::nullopt, PillButton::Tone::plain, PillButton::Size::small, this)) {
    // Connected once, and calls whichever retry the last configure() stored, so configuring again
    // adds no second connection. With an empty retry a click does nothing.
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        if (retry_) {
            retry_();
        }
    });
    Accessibility::setElement(this, false);
    configure(std::nullopt, {});
}

void LibraryFooterView::configure(const std::optional<LibraryFooter>& footer, std::function<void()> retry) {
    retry_ = std::move(retry);
    // Without a footer this is empty and equals neither kind, so the spinner and the button are
    // both hidden below.
    const auto kind = footer ? std::optional(footer->kind) : std::nullopt;
    label_->setText(footer ? footerText(Text::Locale::current(), *footer) : std::string());
    label_->setVisible(footer.has_value());
    const bool loading = kind == LibraryFooter::Kind::loadingMore;
    spinner_->setVisible(loading);
    // With reduced motion the spinner is still shown while loading, but stands still.
    if (loading && !AccessibilitySettings::reduceMotion()) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    button_->setVisible(kind == LibraryFooter::Kind::loadMoreFailed);
    place();
}

void LibraryFooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void LibraryFooterView::place() {
    // A centred row: spinner, text, button, 8 apart, for those shown.
    std::vector<QWidget*> shown;
    for (QWidget* view :
         {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(label_), static_cast<QWidget*>(button_)}) {
        if (!view->isHidden()) {
            shown.push_back(view);
        }
    }
    int total = 0;
    for (QWidget* view : shown) {
        total += view->sizeHint().width();
    }
    // Gaps lie between views, not around them: views 16 and 100 wide make a row of 124, which
    // starts at 138 in a band 400 wide. The max keeps the gap count at 0 when nothing is shown.
    total += 8 * std::max(0, int(shown.size()) - 1);
    int x = (width() - total) / 2;
    for (QWidget* view : shown) {
        const QSize size = view->sizeHint();
        view->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
        x += size.width() + 8;
    }
}

// --- LibraryDatePill ---

namespace {

// Keeps the pill's animations in a child object that is found again by its name, so the header
// needs no animation type and the pill deletes them with itself.
class PillAnimations final : public QObject {
public:
    explicit PillAnimations(QWidget* owner)
        : QObject(owner)
        , animations(owner) {}
    KeyedAnimations animations;
};

} // namespace

LibraryDatePill::LibraryDatePill(QWidget* parent)
    : QWidget(parent)
    , font_(Brand::font(12, FontWeight::medium()).qfont()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(this, false);
    auto* fades = new PillAnimations(this);
    fades->setObjectName("fades");
    // The frame that finds the fade finished hides the pill, but only if no label is set: a label
    // that arrived during a fade-out keeps it up.
    fades->animations.onFrame = [this, fades] {
        update();
        if (!fades->animations.contains("opacity") && !current_) {
            hide();
        }
    };
    QWidget::hide();
}

QSize LibraryDatePill::sizeHint() const {
    const QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(text_) + 24, metrics.height() + 8};
}

// No label fades the pill out. text_ and the size are left alone then, so the last day stays
// readable while it fades.
void LibraryDatePill::show(const std::optional<std::string>& label) {
    if (label == current_) {
        return;
    }
    current_ = label;
    if (label) {
        text_ = QString::fromStdString(*label);
        resize(sizeHint());
        // The base class's show(), since this class uses the name for the one that takes a label.
        QWidget::show();
    }
    const double target = label ? 1.0 : 0.0;
    auto* fades = findChild<PillAnimations*>("fades", Qt::FindDirectChildrenOnly);
    // Without motion the end state is set directly, hiding included, because no animation frame
    // will follow to do it.
    if (!motionAllowed(this) || !fades) {
        setAlpha(target);
        setVisible(label.has_value());
        return;
    }
    // Starts from the opacity now on screen, so a fade reversed at 0.4 goes on from 0.4 instead of
    // jumping. It has to be read before setAlpha() replaces alpha_.
    const double from = fades->animations.presentation("opacity", alpha_);
    setAlpha(target);
    Animation fade;
    fade.keyPath = "opacity";
    fade.from = {from};
    fade.to = {target};
    fade.duration = 0.15;
    fades->animations.add("opacity", fade);
}

void LibraryDatePill::setAlpha(double alpha) {
    alpha_ = alpha;
    update();
}

void LibraryDatePill::paintEvent(QPaintEvent*) {
    auto* fades = findChild<PillAnimations*>("fades", Qt::FindDirectChildrenOnly);
    const double opacity = fades ? fades->animations.presentation("opacity", alpha_) : alpha_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    QColor glass = Brand::surface().resolve(this);
    glass.setAlphaF(0.86);
    painter.setPen(QPen(Brand::controlBorder().resolve(this), 1));
    painter.setBrush(glass);
    // Half a point in on each side keeps the 1-point border inside the widget, and a radius of
    // half the height makes the ends round.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.setPen(Brand::ink().resolve(this));
    painter.setFont(font_);
    painter.drawText(QRectF(rect()).adjusted(12, 4, -12, -4), Qt::AlignCenter, text_);
}

} // namespace korvane
