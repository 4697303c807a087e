/*
 * Draws the three passive views of the local photos screen: the inline notice, the loading
 * skeleton and the drop highlight. A request for a notice becomes a look in `localProgressNotice`
 * or `localErrorNotice`, and `apply()` carries it over to the labels, spinner, icon and
 * accessibility when it differs from the last one. The skeleton stores no tiles: each paint asks
 * `localSkeletonTiles` for them at the current width. The overlay starts hidden, is placed and
 * raised by `showOver()`, and then follows its parent's size through an event filter.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViews.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

// The parts are made without a parent. Adding them to the row, whose layout belongs to this view,
// gives them one, so the view deletes them with itself.
LocalNoticeView::LocalNoticeView(QWidget* parent)
    : SurfaceView(parent)
    , spinner_(new SpinnerView(16, 3.5, 7, 1.6, 8))
    , icon_(new ImageView)
    , title_(new Label)
    , detail_(new Label) {
    setStrokeColor(std::nullopt);
    setCornerRadius(12);
    title_->setFont(Brand::textStyleFont(TextStyle::body, FontWeight::semibold()));
    title_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    title_->setMaximumNumberOfLines(3);
    detail_->setFont(Brand::tabularFont(preferredPointSize(TextStyle::callout), FontWeight::regular()));
    detail_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    detail_->setMaximumNumberOfLines(3);
    title_->setHorizontalCompressionResistance(250);
    detail_->setHorizontalCompressionResistance(250);
    icon_->setFixedSize(16, 16);
    icon_->setImage(SymbolImage::named("exclamationmark.triangle.fill", 13, FontWeight::semibold()));
    icon_->hide();
    spinner_->hide();
    // The notice speaks for its parts.
    for (QWidget* part : std::initializer_list<QWidget*>{spinner_, icon_, title_, detail_}) {
        Accessibility::setElement(part, false);
    }

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the texts all spare width; the spinner and icon keep their own.
    row->addLayout(texts, 1);
    // A fixed vertical policy holds the notice at its hinted height, so a layout with room to
    // spare does not stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // False matches the default `readsAsProgress` of `look_`, which `apply()` compares with to see
    // a change of role. With true here, a first error notice would count as unchanged and go on
    // reading as a progress bar.
    setRole(false);
    applyTone();
}

// The label reads `look_` when it is asked for, so a new text needs no new traits; only a change
// of role does.
void LocalNoticeView::setRole(bool readsAsProgress) {
    AccessibilityTraits traits;
    traits.role = readsAsProgress ? QAccessible::ProgressBar : QAccessible::StaticText;
    traits.label = [this] { return look_.accessibleLabel; };
    Accessibility::setTraits(this, std::move(traits));
}

void LocalNoticeView::showEvent(QShowEvent* event) {
    SurfaceView::showEvent(event);
    // A hidden spinner stops; a notice shown again with the same progress turns it again.
    if (look_.spinnerAnimates) {
        spinner_->start();
    }
}

// Reduce motion is read at each call. If the setting has changed since the last one, the look
// differs in `spinnerAnimates`, so `apply()` lets even the same texts through and starts or stops
// the spinner.
void LocalNoticeView::showProgress(const std::string& title, const std::string& detail) {
    GuiThread::assertIsolated("LocalNoticeView::showProgress");
    apply(localProgressNotice(title, detail, AccessibilitySettings::reduceMotion()));
}

// The error look has an empty detail and no spinner, so going from progress to an error hides
// both, stops the spinner and turns the role into static text.
void LocalNoticeView::showError(const std::string& message) {
    GuiThread::assertIsolated("LocalNoticeView::showError");
    apply(localErrorNotice(message));
}

void LocalNoticeView::apply(LocalNoticeLook look) {
    // Every render of the screen shows its notices again: an unchanged one keeps its spinner
    // turning and its layout.
    if (applied_ && look == look_) {
        return;
    }
    // `applied_` lets the first look through even if it equals the default `look_`; from here on
    // equality alone decides.
    applied_ = true;
    // Compared before `look_` is overwritten, while the old role is still known.
    const bool roleChanged = look.readsAsProgress != look_.readsAsProgress;
    look_ = std::move(look);
    title_->setText(look_.title);
    detail_->setText(look_.detail);
    detail_->setVisible(look_.detailVisible);
    spinner_->setVisible(look_.spinnerVisible);
    icon_->setVisible(look_.iconVisible);
    if (look_.spinnerAnimates) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    if (roleChanged) {
        setRole(look_.readsAsProgress);
    }
    // Unlike the label in the traits, this name is a copy, so it is set again with each new look.
    setAccessibleName(QString::fromStdString(look_.accessibleLabel));
    applyTone();
}

// Takes the tone and the title's weight from `look_`, so it must run after the new look is stored.
void LocalNoticeView::applyTone() {
    const bool error = look_.tone == LocalNoticeTone::error;
    setFillColor((error ? Brand::danger() : Brand::accent()).withAlpha(0.1));
    title_->setTextColor(error ? Brand::danger() : Brand::accentText());
    title_->setFont(Brand::textStyleFont(TextStyle::body, look_.titleSemibold ? FontWeight::semibold()
                                                                              : FontWeight::regular()));
    detail_->setTextColor(Brand::accentText());
    // One tint does for both tones, since only an error look makes the icon visible.
    icon_->setTint(Brand::danger());
    update();
}

LocalSkeletonView::LocalSkeletonView(QWidget* parent)
    : QWidget(parent) {
    AccessibilityTraits traits;
    traits.role = QAccessible::ProgressBar;
    traits.label = [] { return std::string("Loading"); };
    Accessibility::setTraits(this, std::move(traits));
    setAccessibleName(QStringLiteral("Loading"));
}

// The fill colour is resolved while painting, so a change of appearance needs a repaint and
// nothing else.
bool LocalSkeletonView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

// Qt clips what lies below the widget, so a low view shows only the upper rows. At a width of 324
// the tiles are 75 high and the rows start at 0, 87, 174 and 261: a view 200 high cuts the third
// row and leaves out the fourth.
void LocalSkeletonView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColor::quaternaryFill().resolve(this));
    for (const LocalSkeletonTile& tile : localSkeletonTiles(width())) {
        painter.drawRoundedRect(QRectF(tile.x, tile.y, tile.width, tile.height), 8, 8);
    }
}

LocalDropOverlayView::LocalDropOverlayView(QWidget* parent)
    : QWidget(parent) {
    // It shows only while a drag is over the screen; the pointer belongs to the drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* symbol = new ImageView;
    symbol->setFixedSize(44, 44);
    symbol->setImage(SymbolImage::named("folder.badge.plus", 36, FontWeight::regular()));
    symbol->setTint(Brand::accent());
    auto* title = new Label("Add to Local Photos");
    title->setFont(Brand::textStyleFont(TextStyle::title2, FontWeight::semibold()));
    title->setTextColor(SystemColor::label());
    title->setAlignment(Label::Alignment::center);
    title->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    title->setMaximumNumberOfLines(0);
    auto* body = new Label("Your original files stay exactly where they are.");
    body->setFont(Brand::textStyleFont(TextStyle::body));
    body->setTextColor(SystemColor::secondaryLabel());
    body->setAlignment(Label::Alignment::center);
    body->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    body->setMaximumNumberOfLines(0);
    // The overlay carries the label itself; as elements of their own, the parts would repeat its
    // words.
    for (QWidget* part : std::initializer_list<QWidget*>{symbol, title, body}) {
        Accessibility::setElement(part, false);
    }
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(body);
    centerSubview(this, stack, 420);

    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping;
    traits.label = [] { return std::string("Add to Local Photos"); };
    Accessibility::setTraits(this, std::move(traits));
    setAccessibleName(QStringLiteral("Add to Local Photos"));
    // Without an explicit `hide()`, Qt would show the overlay together with its parent.
    hide();
    // The parent's resize events reach `eventFilter()` only through this. Without a parent there
    // is no size to follow, and `showOver()` leaves the geometry alone.
    if (parent) {
        parent->installEventFilter(this);
    }
}

// A hidden overlay is skipped because `showOver()` sets the geometry anew. The event is only
// observed: the base class returns false, so the parent still handles its own resize.
bool LocalDropOverlayView::eventFilter(QObject* watched, QEvent* event) {
    // It keeps 12 points inside the screen however the window is resized under the drag.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        // A parent of 800 by 600 gives a panel of 776 by 576 at (12, 12).
        setGeometry(parentWidget()->rect().adjusted(12, 12, -12, -12));
    }
    return QWidget::eventFilter(watched, event);
}

// The geometry is set before `show()`, so the overlay does not first appear at the size of an
// earlier drag.
void LocalDropOverlayView::showOver() {
    GuiThread::assertIsolated("LocalDropOverlayView::showOver");
    if (QWidget* parent = parentWidget()) {
        setGeometry(parent->rect().adjusted(12, 12, -12, -12));
    }
    // Above whatever the screen shows now, the detail view included.
    raise();
    show();
}

bool LocalDropOverlayView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

// Both colours are worked out here from the current appearance, which is why `event()` asks for a
// repaint when that changes.
void LocalDropOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A heads-up panel over the screen: opaque enough that what lies beneath (a state's own
    // texts) never reads through the overlay's words, which nothing here blurs.
    QColor backdrop =
        Brand::isDark(Appearance::effective(this)) ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf6, 0xf6, 0xf6);
    backdrop.setAlphaF(0.97);
    // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the border's outer half
    // inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(backdrop);
    painter.setPen(QPen(Brand::accent().resolve(this), 2));
    painter.drawRoundedRect(frame, 22, 22);
}

} // namespace korvane
