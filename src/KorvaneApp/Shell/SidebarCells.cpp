/*
 * Draws the contents of the sidebar's rows: screen rows with an icon and a badge, chat rows, and
 * plain text rows. A screen row paints its icon itself and leaves the title and badge to a layout.
 * The badge view owns one widget for each form it can take; applying a badge hides them all, then
 * shows what the new value needs. Colours are resolved while painting, so a change of appearance
 * needs only a repaint.
 */
#include "KorvaneApp/Shell/SidebarCells.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Shell/ShellSymbols.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Built at the first call and shared by the cells. What is kept is the dynamic colour, not a
// resolved one, so each paint still gets the value that fits the widget's appearance.
const DynamicColor& inactiveIconColor() {
    static const DynamicColor colour = Brand::dynamicColor(0x525252, 0xB8B8B8);
    return colour;
}
const DynamicColor& activeIconColor() {
    static const DynamicColor colour = Brand::dynamicColor(0x5753D4, 0xA8A6FF);
    return colour;
}

// One line that never widens the sidebar.
Label* makeRowLabel(const std::string& text, const Font& font, const DynamicColor& colour, QWidget* parent) {
    auto* label = makeSingleLineLabel(text, font, colour, parent);
    // Ignored makes the layout disregard the text's own width: a long title gets the room that is
    // left and does not push the badge out.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

ProgressRingView::ProgressRingView(QWidget* parent)
    : QWidget(parent)
    , animations_(this) {
    setFixedSize(16, 16);
}

// Moves the ring to a new value, sweeping from what is drawn now rather than from the last target,
// so a value that arrives in mid-sweep causes no jump. Both old fractions must be read before
// progress_ is overwritten, because shownFraction falls back on it. progress() returns the value
// as given; only the drawing is clamped to 0 to 1.
void ProgressRingView::setProgress(double progress) {
    const double from = shownFraction();
    const double before = std::clamp(progress_, 0.0, 1.0);
    progress_ = progress;
    const double to = std::clamp(progress, 0.0, 1.0);
    // Values that clamp to the same fraction, such as 1.0 and then 1.2, need no work unless a
    // sweep is still running.
    if (to == before && !animations_.contains("strokeEnd")) {
        return;
    }
    // A large batch moves the ring by a fraction of a pixel a few times a second; sweeping each
    // such step would repaint the window at the frame rate for as long as the batch runs, for
    // nothing anyone can see. Such a step, under a pixel of the ring's length, is drawn at once.
    constexpr double largestStepDrawnAtOnce = 0.02;
    // The ring is 13.6 across and so about 42.7 long, which makes a step of 0.02 about 0.85
    // pixels. Going from 0.40 to 0.41 is drawn at once, from 0.40 to 0.50 is swept.
    if (motionAllowed(this) && std::abs(to - from) > largestStepDrawnAtOnce) {
        animations_.add("strokeEnd", Animation{"strokeEnd", {from}, {to}, 0.32, TimingCurve::easeOut()});
    } else {
        // A sweep left running would go on hiding the new value behind its own.
        animations_.remove("strokeEnd");
    }
    update();
}

void ProgressRingView::setMuted(bool muted) {
    muted_ = muted;
    update();
}

double ProgressRingView::shownFraction() const {
    return animations_.presentation("strokeEnd", std::clamp(progress_, 0.0, 1.0));
}

QColor ProgressRingView::valueColor() const {
    return (muted_ ? SystemColor::secondaryLabel() : SystemColor::controlAccent()).resolve(this);
}

void ProgressRingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width of 2.4 on each side, so that the stroke is not cut off at the widget's
    // edge.
    const QRectF ring = QRectF(rect()).adjusted(1.2, 1.2, -1.2, -1.2);
    painter.setPen(QPen(SystemColor::quaternaryLabel().resolve(this), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);
    const double fraction = shownFraction();
    if (fraction <= 0) {
        return;
    }
    painter.setPen(QPen(valueColor(), 2.4, Qt::SolidLine, Qt::RoundCap));
    // From the top, clockwise (Qt counts angles anticlockwise in sixteenths of a degree).
    painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

// The dot's colour follows `warning`, a plain field that does not repaint by itself: whoever sets
// it must call update() afterwards, as SidebarBadgeView::apply does.
class SidebarBadgeView::Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(6, 6);
    }
    bool warning = false;
    QColor colour() const {
        return (warning ? SystemColor::orange() : SystemColor::controlAccent()).resolve(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour());
        painter.drawEllipse(QRectF(rect()));
    }
};

// The count of files that need attention, in orange on a pale orange capsule.
class SidebarBadgeView::Count final : public Label {
public:
    explicit Count(QWidget* parent)
        : Label({}, parent) {}
    QColor fill() const { return SystemColor::orange().withAlpha(0.14).resolve(this); }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // This painter lives in a block of its own so that it has ended before the label
            // paints its text: a widget takes only one active painter at a time. The capsule must
            // come first, or it would cover the digits.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill());
            const QRectF box(rect());
            // At a height of 16 the radius is 8 and the ends are half circles; a lower box of 12
            // gets 6, and a taller one stays at 8.
            const double radius = std::min(8.0, box.height() / 2);
            painter.drawRoundedRect(box, radius, radius);
        }
        Label::paintEvent(event);
    }
};

SidebarBadgeView::SidebarBadgeView(QWidget* parent)
    : QWidget(parent)
    , percent_(new Label({}, this))
    , spinner_(new SpinnerView(14, 3, 6, 1.6, 8, this))
    , ring_(new ProgressRingView(this))
    , dot_(new Dot(this))
    , count_(new Count(this)) {
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    percent_->setFont(Brand::tabularFont(11, FontWeight::semibold()));
    percent_->setTextColor(SystemColor::controlAccent());
    count_->setFont(Brand::tabularFont(11, FontWeight::semibold()));
    count_->setTextColor(SystemColor::orange());
    count_->setAlignment(Label::Alignment::center);
    count_->setMinimumWidth(20);
    // As tall as its corners are round, so that one digit reads as a capsule.
    count_->setMinimumHeight(16);
    count_->setAutoFillBackground(false);
    // The order here is the order from the leading side, which puts the percent before its ring.
    // All start hidden, and a hidden widget takes no room in the layout.
    for (QWidget* view : std::initializer_list<QWidget*>{percent_, spinner_, ring_, dot_, count_}) {
        stack->addWidget(view, 0, Qt::AlignVCenter);
        view->hide();
    }
}

// Defined here and not in the header because turning the pointer into a QWidget* or Label* needs
// the complete class, which the header only declares. The same holds for dot() and count().
QWidget* SidebarBadgeView::spinner() const {
    return spinner_;
}
QWidget* SidebarBadgeView::dot() const {
    return dot_;
}
Label* SidebarBadgeView::count() const {
    return count_;
}
QColor SidebarBadgeView::countFill() const {
    return count_->fill();
}

bool SidebarBadgeView::spinning() const {
    return spinner_->running();
}

// Shows one badge in place of the last. Everything is hidden and the spinner stopped first, since
// the new badge may be of another kind and each branch below turns on only its own widgets.
void SidebarBadgeView::apply(const UploadPresenter::SidebarBadge& badge) {
    GuiThread::assertIsolated("SidebarBadgeView::apply");
    for (QWidget* view : std::initializer_list<QWidget*>{percent_, spinner_, ring_, dot_, count_}) {
        view->hide();
    }
    spinner_->stop();
    // Undoes the hiding by an earlier empty badge; the last branch hides the view again when there
    // is nothing to show.
    setVisible(true);
    using Badge = UploadPresenter::SidebarBadge;
    std::visit(
        [this](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Badge::Spinner>) {
                spinner_->show();
                spinner_->start();
                setAccessibleName(QString::fromStdString(value.label));
            } else if constexpr (std::is_same_v<T, Badge::Ring>) {
                ring_->show();
                // The percent is a whole number out of 100 and the ring wants a fraction: 45
                // becomes 0.45.
                ring_->setProgress(double(value.percent) / 100.0);
                ring_->setMuted(value.muted);
                if (value.showPercent) {
                    percent_->setText(std::to_string(value.percent) + "%");
                    percent_->show();
                }
                setAccessibleName(QString::fromStdString(value.label));
                setAccessibleDescription(QString::number(value.percent));
            } else if constexpr (std::is_same_v<T, Badge::Dot>) {
                dotIsWarning_ = value.tone == UploadPresenter::DotTone::warning;
                dot_->warning = dotIsWarning_;
                dot_->show();
                dot_->update();
                setAccessibleName(QString::fromStdString(value.label));
            } else if constexpr (std::is_same_v<T, Badge::Count>) {
                count_->setText(value.value);
                count_->show();
                setAccessibleName(QString::fromStdString(value.label));
            } else {
                // Any other alternative means no badge. Hiding the whole view, not just its
                // children, gives its width back to the row's title.
                setVisible(false);
            }
        },
        badge.value);
}

// This view paints nothing itself. Updating it also repaints the ring, dot and count above it,
// which resolve their colours anew. The event still goes on to QWidget.
bool SidebarBadgeView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

SidebarCell::SidebarCell(SidebarItem item, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , title_(makeRowLabel(std::string(title(item)), Brand::font(13, FontWeight::regular()),
                          SystemColor::label(), this))
    , badge_(new SidebarBadgeView(this)) {
    // May stay empty when no drawing is found; the row then shows its title alone, still indented.
    icon_ = item == SidebarItem::tobrin ? tobrinGlyphImage() : shellSymbol(symbolName(item), 13);
    auto* stack = new QHBoxLayout(this);
    // The icon is not in the layout: 24 is the 18 wide box that paintEvent fills plus a gap of 6,
    // so the two must change together.
    stack->setContentsMargins(24, 0, 4, 0); // the icon's room on the leading side
    stack->setSpacing(6);
    stack->addWidget(title_, 1);
    stack->addWidget(badge_, 0, Qt::AlignVCenter);
    // The badge stays hidden until its apply is called with something to show.
    badge_->hide();
    setAccessibleName(QString::fromStdString(std::string(title(item))));
}

void SidebarCell::setActive(bool active) {
    active_ = active;
    update();
}

QColor SidebarCell::iconColor() const {
    return (active_ ? activeIconColor() : inactiveIconColor()).resolve(this);
}

void SidebarCell::paintEvent(QPaintEvent*) {
    if (!icon_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // 18 × 16 points, the image scaled down proportionally to fit.
    const QRectF box(0, (height() - 16) / 2.0, 18, 16);
    QSizeF size = icon_->size();
    // The 1.0 keeps small images from being enlarged. An image of 24 × 20 gives ratios of 0.75 and
    // 0.8, so it is drawn at 18 × 15, centred in the box.
    const double scale = std::min({1.0, box.width() / size.width(), box.height() / size.height()});
    size *= scale;
    icon_->paint(painter,
                 QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                        size.width(), size.height()),
                 iconColor());
}

bool SidebarCell::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

SidebarChatCell::SidebarChatCell(QWidget* parent)
    : QWidget(parent)
    , title_(makeRowLabel({}, Brand::font(13, FontWeight::regular()), SystemColor::label(), this)) {
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 0, 4, 0);
    stack->addWidget(title_, 1, Qt::AlignVCenter);
}

// The accessible name is set along with the label so that both always carry the same title.
void SidebarChatCell::setTitle(const std::string& title) {
    title_->setText(title);
    setAccessibleName(QString::fromStdString(title));
}

std::string SidebarChatCell::title() const {
    return title_->text();
}

// Makes a text row whose label differs by kind in font, colour and margins. The cell has no parent
// yet, so it belongs to the caller until it is given one. The switch has no default: a new kind
// needs a case here, or its cell would be blank.
QWidget* makeSidebarTextCell(SidebarTextRow kind, const std::string& text) {
    auto* cell = new QWidget;
    auto* stack = new QHBoxLayout(cell);
    Label* label = nullptr;
    switch (kind) {
    case SidebarTextRow::section:
        label =
            makeRowLabel(text, Brand::font(11, FontWeight::semibold()), SystemColor::secondaryLabel(), cell);
        stack->setContentsMargins(2, 0, 0, 0);
        stack->addWidget(label, 1, Qt::AlignVCenter);
        break;
    case SidebarTextRow::chatGroup:
        label = makeRowLabel(text, Brand::font(11, FontWeight::medium()), SystemColor::tertiaryLabel(), cell);
        stack->setContentsMargins(0, 0, 4, 3);
        // Aligned to the bottom, 3 above the edge, so the date stands closer to the chats below it
        // than to those above.
        stack->addWidget(label, 1, Qt::AlignBottom);
        break;
    case SidebarTextRow::loadMore:
        label =
            makeRowLabel(text, Brand::font(12, FontWeight::medium()), SystemColor::secondaryLabel(), cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(label, 1, Qt::AlignVCenter);
        break;
    }
    cell->setAccessibleName(QString::fromStdString(text));
    return cell;
}

} // namespace korvane
