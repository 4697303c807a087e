/*
 * Draws the detail page of a photo and passes keys, clicks and pinches to the shared rules object.
 * The constructor builds the widgets, subscribes to the rules and renders once; after that
 * render() copies the rules' snapshot into the widgets and applyZoom() follows the zoom
 * separately. The picture is a canvas inside a scroll area, sized as the visible area times the
 * magnification. The inspector column is rebuilt only when the record differs from the one last
 * rendered, or when the appearance changes.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailView.h"

#include "Concurrency/Event.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetail.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/ASCIICase.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>

namespace korvane {

namespace {

Label* makeLabel(const std::string& text, const Font& font, const DynamicColor& color, QWidget* parent,
                 bool wraps = false) {
    auto* label = new Label(text, parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setLineBreakMode(wraps ? Label::LineBreakMode::byCharWrapping
                                  : Label::LineBreakMode::byTruncatingTail);
    if (wraps) {
        label->setMaximumNumberOfLines(0);
    }
    return label;
}

// The same colour for light and dark, for text and icons on the panel, which stays near black in
// both.
DynamicColor fixed(QColor color) {
    return DynamicColor(color, color);
}

// Metadata goes into a rich text label, where an unescaped "<" in a tag's value would be read as
// markup.
QString html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// Setting Shift on both sides makes it optional: Ctrl and Ctrl+Shift match, Ctrl+Alt does not. It
// is the same test handleKeyEquivalent() makes, so the view claims no combination the rules would
// refuse.
bool qualifiesAsShortcut(const QKeyEvent& event) {
    return (event.modifiers() | Qt::ShiftModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

// The image fitted into the canvas; at magnification 1 the canvas is the panel's visible area.
class LocalPhotoDetailView::Canvas final : public QWidget {
public:
    explicit Canvas(LocalPhotoDetailView& owner)
        : QWidget(nullptr)
        , owner_(owner) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QImage image;
    double magnification = 1;

    // The smaller of the two ratios keeps the whole image visible. An image of 3000 by 1000 in a
    // canvas of 600 by 400 gets the scale 0.2, so it is shown 600 by 200 with 100 free above and
    // below. Small images are enlarged the same way. Without an image the whole canvas is the
    // answer.
    QRectF displayedImageRect() const {
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
            return QRectF(rect());
        }
        const double scale = std::min(width() / double(image.width()), height() / double(image.height()));
        QRectF shown(0, 0, image.width() * scale, image.height() * scale);
        shown.moveCenter(QRectF(rect()).center());
        return shown;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image.isNull()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(displayedImageRect(), image);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        // Qt sends press, release, double click, release for a double click. The last release must
        // not count as a new single click, or the preview would open after the zoom; the exchange
        // swallows just that one and resets the flag.
        if (std::exchange(afterDoubleClick_, false)) {
            return;
        }
        owner_.rules().canvasClicked();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        // Set before the rules are told, ready for the release that follows.
        afterDoubleClick_ = true;
        // The rules think in the canvas's coordinates at magnification 1.
        owner_.rules().canvasDoubleClicked(event->position() / magnification);
    }

private:
    LocalPhotoDetailView& owner_;
    bool afterDoubleClick_ = false;
};

// Scrolls the enlarged canvas; its viewport is the panel's visible area.
class LocalPhotoDetailView::ZoomArea final : public QScrollArea {
public:
    // The scroll area takes ownership of the canvas through setWidget(), which also turns on the
    // canvas's background filling; that is why it is switched off afterwards.
    explicit ZoomArea(Canvas* canvas) {
        setFrameShape(QFrame::NoFrame);
        setWidget(canvas);
        // Around the fitted image the dark panel shows, not the window's colour.
        canvas->setAutoFillBackground(false);
        // The canvas keeps the size apply() gives it; a resizable widget would be fitted to the
        // viewport and undo the zoom.
        setWidgetResizable(false);
        setAlignment(Qt::AlignCenter);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        // Keeps the keyboard focus on the detail view, whose keyPressEvent() handles the arrows,
        // Space and the zoom keys.
        setFocusPolicy(Qt::NoFocus);
    }
    // The cast holds because the constructor sets a Canvas and the widget is not replaced in this
    // class.
    Canvas* canvas() const { return static_cast<Canvas*>(widget()); }

    // Sizes the canvas for the magnification and keeps the point (at magnification 1) in the
    // middle of the view.
    void apply(double magnification, std::optional<QPointF> centre) {
        // With a visible area of 600 by 400, magnification 2.5 and centre (200, 120), the canvas
        // becomes 1500 by 1000, the point lies at (500, 300), and the bars go to 200 and 100.
        const QSize visible = viewport()->size();
        Canvas* shown = canvas();
        shown->magnification = magnification;
        // Resized before scrolling, because the bars' ranges depend on the canvas's size and a
        // value beyond the range is cut off. The same cut keeps a point near the edge from
        // scrolling past the image.
        shown->resize(
            QSize(qRound(visible.width() * magnification), qRound(visible.height() * magnification)));
        const QPointF middle =
            centre.value_or(QPointF(visible.width() / 2.0, visible.height() / 2.0)) * magnification;
        horizontalScrollBar()->setValue(qRound(middle.x() - visible.width() / 2.0));
        verticalScrollBar()->setValue(qRound(middle.y() - visible.height() / 2.0));
    }

    // The magnification being aimed at, set at once by applyZoom(). The canvas's own field holds
    // the step currently drawn, which differs while an animation runs.
    double magnification = 1;
    std::optional<QPointF> centre;
    // A pinch of the touchpad: the change of scale and the point under the fingers, in the
    // canvas's coordinates at magnification 1.
    Event<double, QPointF> onPinch;

protected:
    // The canvas is sized from the viewport, so a new viewport size needs the zoom applied again.
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        apply(magnification, centre);
    }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::NativeGesture) {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture && onPinch) {
                // The gesture's position is relative to the viewport; adding the scroll offsets
                // gives the canvas point. Fingers at (300, 200) with the bars at 200 and 100 mean
                // (500, 300), which divided by 2.5 is (200, 120), the form apply() takes.
                const QPointF inCanvas = gesture->position() + QPointF(horizontalScrollBar()->value(),
                                                                       verticalScrollBar()->value());
                // The gesture reports a change of scale, so 0.1 becomes the factor 1.1 and -0.1
                // becomes 0.9.
                onPinch(1.0 + gesture->value(), inCanvas / magnification);
                return true;
            }
        }
        return QScrollArea::viewportEvent(event);
    }
};

// The near-black rounded panel around the image, with the badge, the spinner and the failure.
class LocalPhotoDetailView::Panel final : public QWidget {
public:
    explicit Panel(QWidget* parent)
        : QWidget(parent) {
        // A step of 30 degrees each 50 ms makes a full turn in 12 steps, or 600 ms.
        turn_.setInterval(50);
        connect(&turn_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }
    bool rawBadge = false;

    // The spinner turns while shown, unless motion is reduced.
    void setSpinner(bool shown) {
        spinner_ = shown;
        const bool turns = shown && motionAllowed(this);
        // render() calls this often, so a running timer is left alone; starting it again would
        // reset its interval and make the spinner stutter.
        if (turns && !turn_.isActive()) {
            turn_.start();
        } else if (!turns) {
            turn_.stop();
        }
        update();
    }
    bool spinner() const { return spinner_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, QColor::fromRgbF(0.04, 0.04, 0.04, 0.95));
        if (spinner_) {
            QPen pen(QColor(255, 255, 255, 200), 3);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            QRectF ring(0, 0, 28, 28);
            ring.moveCenter(QRectF(rect()).center());
            // QPainter counts in sixteenths of a degree, anticlockwise from three o'clock. The arc
            // therefore starts at the top for angle 0, covers 270 degrees clockwise because of the
            // minus sign, and turns clockwise as the angle grows.
            painter.drawArc(ring, (90 - angle_) * 16, -270 * 16);
        }
    }
    void hideEvent(QHideEvent* event) override {
        // Stops the timer without touching spinner_, so a hidden panel does no work and
        // showEvent() can resume from the remembered wish.
        turn_.stop();
        QWidget::hideEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Also asks about reduced motion again, which may have changed while the panel was hidden.
        setSpinner(spinner_);
    }

private:
    QTimer turn_;
    bool spinner_ = false;
    int angle_ = 0;
};

// The badge drawn above the image at the panel's corner.
class RawBadge final : public QWidget {
public:
    explicit RawBadge(QWidget* parent)
        : QWidget(parent) {
        // Clicks on the badge reach the canvas beneath it and open or zoom the photo as elsewhere.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        font_ = Brand::font(9, FontWeight::semibold()).qfont();
        const QFontMetrics metrics(font_);
        // The text is constant, so the size is worked out once, with 5 pixels spare at each side
        // and 2 above and below.
        resize(metrics.horizontalAdvance(QString::fromUtf8(text)) + 10, metrics.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, QColor(0, 0, 0, 153));
        painter.setPen(Qt::white);
        painter.setFont(font_);
        painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(text));
    }

private:
    static constexpr const char* text = "RAW \u00B7 PNG preview";
    QFont font_;
};

// The order of the calls matters. The header, panel, inspector and error state must exist before
// followRules() and render(), which use them without checking. The error state is not put in the
// layout; it covers the page by its geometry.
LocalPhotoDetailView::LocalPhotoDetailView(std::shared_ptr<LocalPhotoDetail> rules, QWidget* parent)
    : QWidget(parent)
    , rules_(std::move(rules)) {
    GuiThread::assertIsolated("LocalPhotoDetailView");
    setFocusPolicy(Qt::StrongFocus);

    QHBoxLayout* header = makeHeader();
    makePanel();
    makeInspector();
    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    body->addWidget(panel_, 1);
    body->addWidget(inspector_);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 18, 32, 24);
    root->setSpacing(20);
    root->addLayout(header);
    root->addLayout(body, 1);
    makeErrorState();
    followRules();
    render();
}

// Back, the stepper, Preview and Add to Upload.
QHBoxLayout* LocalPhotoDetailView::makeHeader() {
    backButton_ = new PillButton("Local Photos", "arrow.left", PillButton::Tone::plain,
                                 PillButton::Size::regular, this);
    // The header's controls refuse the focus, so a click on one does not take the arrow keys and
    // Space away from the detail view.
    backButton_->setFocusPolicy(Qt::NoFocus);
    backButton_->setAccessibleName(QStringLiteral("Back to Local Photos"));
    connect(backButton_, &QAbstractButton::clicked, this, [this] { rules_->goBack(); });

    stepper_ = new SegmentedPicker(this);
    stepper_->setSegmentCount(2);
    stepper_->setTrackingMode(SegmentedPicker::TrackingMode::momentary);
    stepper_->setImage(SymbolImage::named("chevron.left", 13), 0);
    stepper_->setImage(SymbolImage::named("chevron.right", 13), 1);
    stepper_->setToolTip(QStringLiteral("Previous photo (\u2190) \u00B7 Next photo (\u2192)"));
    stepper_->setFocusPolicy(Qt::NoFocus);
    // Segment 0 steps back by one, the other forward by one. The indices match the order in which
    // the images are set and the enabled states render() gives.
    stepper_->setAction(
        [this](SegmentedPicker& picker) { rules_->navigate(picker.selectedSegment() != 0 ? 1 : -1); });

    previewButton_ =
        new PillButton("Preview", "eye", PillButton::Tone::secondary, PillButton::Size::regular, this);
    addButton_ = new PillButton("Add to Upload", "arrow.up", PillButton::Tone::primary,
                                PillButton::Size::regular, this);
    for (auto* button : {previewButton_, addButton_}) {
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(previewButton_, &QAbstractButton::clicked, this, [this] { rules_->showPreviewWindow(false); });
    connect(addButton_, &QAbstractButton::clicked, this, [this] { rules_->queueForUpload(); });

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(backButton_);
    header->addWidget(stepper_);
    header->addStretch(1);
    header->addWidget(previewButton_);
    header->addWidget(addButton_);
    return header;
}

// The picture: the zoomable canvas, what shows when it cannot be read, and the RAW badge.
void LocalPhotoDetailView::makePanel() {
    panel_ = new Panel(this);
    panel_->setMinimumHeight(384);
    // Handed to the zoom area, which owns it from then on.
    auto* canvas = new Canvas(*this);
    zoom_ = new ZoomArea(canvas);
    zoom_->setParent(panel_);
    zoom_->onPinch.subscribe(lifetime_,
                             [this](double factor, QPointF centre) { rules_->pinched(factor, centre); });
    // A button to assistive technology: its press opens the preview, as a click does. Set before
    // anything names the widget: its accessible interface is made once, on first use.
    Accessibility::setTraits(
        zoom_, {.role = QAccessible::Button, .press = [this] { return rules_->accessibilityPress(); }});
    zoom_->setAccessibleName(QStringLiteral("Preview photo"));
    auto* panelLayout = new QGridLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The picture and the failure message share one grid cell, so they overlap. The message is
    // created later and so lies on top, and render() decides whether it shows.
    panelLayout->addWidget(zoom_, 0, 0);
    panelLayout->addWidget(makeFailure(), 0, 0, Qt::AlignCenter);
    auto* badge = new RawBadge(panel_);
    // render() finds the badge by this name and uses the result unchecked, so the two strings must
    // stay the same. The badge is made last to lie above the picture, and is placed by hand
    // outside the layout.
    badge->setObjectName(QStringLiteral("rawBadge"));
    badge->move(12, 12);
}

QWidget* LocalPhotoDetailView::makeFailure() {
    auto* failure = new QWidget(panel_);
    // This name and failureReason below are how render() finds the two widgets again; change them
    // in both places.
    failure->setObjectName(QStringLiteral("failure"));
    auto* failureStack = new QVBoxLayout(failure);
    failureStack->setSpacing(8);
    auto* failureIcon = new ImageView(failure);
    failureIcon->setImage(SymbolImage::named("photo.badge.exclamationmark", 28));
    failureIcon->setTint(fixed(Qt::white));
    failureStack->addWidget(failureIcon, 0, Qt::AlignHCenter);
    auto* failureTitle = makeLabel("Preview unavailable", Brand::textStyleFont(TextStyle::headline),
                                   fixed(Qt::white), failure);
    failureTitle->setAlignment(Label::Alignment::center);
    failureStack->addWidget(failureTitle, 0, Qt::AlignHCenter);
    auto* failureReason = makeLabel("", Brand::textStyleFont(TextStyle::callout),
                                    fixed(QColor(255, 255, 255, 178)), failure, true);
    failureReason->setObjectName(QStringLiteral("failureReason"));
    failureReason->setAlignment(Label::Alignment::center);
    failureStack->addWidget(failureReason, 0, Qt::AlignHCenter);
    return failure;
}

void LocalPhotoDetailView::makeInspector() {
    inspector_ = new QScrollArea(this);
    inspector_->setFrameShape(QFrame::NoFrame);
    // The content follows the column's width and only its height scrolls, which suits the wrapping
    // labels.
    inspector_->setWidgetResizable(true);
    inspector_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inspector_->setFixedWidth(300);
    inspector_->setFocusPolicy(Qt::NoFocus);
    inspector_->viewport()->setAutoFillBackground(false);
    inspectorContent_ = new QWidget;
    inspectorContent_->setAutoFillBackground(false);
    inspectorStack_ = new QVBoxLayout(inspectorContent_);
    inspectorStack_->setContentsMargins(0, 2, 4, 24);
    inspectorStack_->setSpacing(10);
    // Keeps a short list of facts at the top instead of spreading it over the column's height.
    inspectorStack_->setAlignment(Qt::AlignTop);
    inspector_->setWidget(inspectorContent_);
    // The scroll area fills what it is given with the window's colour; the column shows the page.
    inspectorContent_->setAutoFillBackground(false);
}

void LocalPhotoDetailView::makeErrorState() {
    errorButton_ = new PillButton("Back to Local Photos", "arrow.left", PillButton::Tone::secondary,
                                  PillButton::Size::regular);
    connect(errorButton_, &QAbstractButton::clicked, this, [this] { rules_->goBack(); });
    errorState_ = new StateMessageView("photo.badge.exclamationmark", "Local photo unavailable", "",
                                       errorButton_, this);
    errorState_->hide();
}

void LocalPhotoDetailView::followRules() {
    // The two hooks below are plain functions with no lifetime of their own, and the rules are
    // shared and may outlive the view. The guarded pointer lets them answer with nothing then.
    QPointer<LocalPhotoDetailView> self(this);
    rules_->onRender.subscribe(lifetime_, [this] { render(); });
    rules_->onZoom.subscribe(lifetime_, [this](const LocalDetailZoom& zoom) { applyZoom(zoom); });
    rules_->sourceFrame = [self]() -> std::optional<QRect> {
        if (!self || !self->window()->isVisible()) {
            return std::nullopt;
        }
        auto* shown = self->zoom_->canvas();
        // Rounded outwards to whole pixels, so no edge of the picture is lost. The rectangle is
        // that of the whole enlarged image, even when part of it is scrolled out of sight.
        const QRect local = self->displayedImageRect().toAlignedRect();
        return QRect(shown->mapToGlobal(local.topLeft()), local.size());
    };
    rules_->host = [self]() -> QWidget* { return self ? self->window() : nullptr; };
}

LocalPhotoDetailView::~LocalPhotoDetailView() {
    // The rules may still be held elsewhere, so the hooks that lead back to this view are taken
    // away. The subscriptions end with lifetime_.
    if (rules_) {
        rules_->sourceFrame = nullptr;
        rules_->host = nullptr;
    }
}

QWidget* LocalPhotoDetailView::canvas() const {
    return zoom_->canvas();
}
QScrollArea* LocalPhotoDetailView::zoomArea() const {
    return zoom_;
}
QWidget* LocalPhotoDetailView::inspector() const {
    return inspector_;
}
QRectF LocalPhotoDetailView::displayedImageRect() const {
    return zoom_->canvas()->displayedImageRect();
}

// Runs on each change the rules report and may be called at any time. It sets the full state from
// one snapshot, so no earlier call has to have happened, and it compares titles, symbol, tone and
// image first to spare needless updates.
void LocalPhotoDetailView::render() {
    const LocalPhotoDetail::Look look = rules_->look();
    const bool failed = look.state == LocalPhotoDetail::Look::State::failed;
    errorState_->setVisible(failed);
    if (failed) {
        const std::string message = rules_->loadError().value_or("");
        errorState_->messageLabel()->setText(message);
        errorState_->messageLabel()->setVisible(!message.empty());
        // Placed and raised here because no layout manages it; resizeEvent() keeps it fitted
        // afterwards.
        errorState_->setGeometry(rect());
        errorState_->raise();
    }
    panel_->setVisible(!failed);
    inspector_->setVisible(!failed);
    stepper_->setEnabled(look.previousEnabled, 0);
    stepper_->setEnabled(look.nextEnabled, 1);

    if (previewButton_->title() != look.previewTitle) {
        previewButton_->setTitle(look.previewTitle);
    }
    previewButton_->setEnabled(look.previewEnabled);
    if (addButton_->title() != look.addTitle) {
        addButton_->setTitle(look.addTitle);
    }
    addButton_->setToolTip(look.addTooltip ? QString::fromStdString(*look.addTooltip) : QString());
    addButton_->setEnabled(look.addEnabled);
    if (addButton_->symbol() != std::optional<std::string>(look.addSymbol)) {
        addButton_->setSymbol(look.addSymbol);
    }
    const auto tone = look.addTone == LocalPhotoDetail::Look::AddTone::secondary ? PillButton::Tone::secondary
                                                                                 : PillButton::Tone::primary;
    if (addButton_->tone() != tone) {
        addButton_->setTone(tone);
    }

    panel_->findChild<QWidget*>(QStringLiteral("rawBadge"))->setVisible(look.rawBadge);
    panel_->findChild<QWidget*>(QStringLiteral("failure"))->setVisible(look.failure);
    // Looked up as a plain widget and then cast, since findChild() cannot search for a class
    // without a meta-object of its own.
    if (auto* reason = dynamic_cast<Label*>(panel_->findChild<QWidget*>(QStringLiteral("failureReason")))) {
        reason->setText(look.failureReason);
    }
    panel_->setSpinner(look.spinner && !failed);
    zoom_->setAccessibleName(QString::fromStdString(look.zoomLabel));
    Canvas* shown = zoom_->canvas();
    // The keys tell whether both hold the same image data without comparing pixels, so a render
    // that only changes a button does not repaint the picture.
    if (shown->image.cacheKey() != rules_->canvasImage().cacheKey() ||
        shown->image.isNull() != rules_->canvasImage().isNull()) {
        shown->image = rules_->canvasImage();
        shown->update();
    }

    if (!rules_->detail()) {
        // With no record on hand the old photo's facts must go, but only if there are any to
        // remove.
        if (renderedDetail_) {
            // takeAt() hands over the layout item but not its widget, so both are deleted. For a
            // spacer widget() is null, and deleting null does nothing.
            while (QLayoutItem* item = inspectorStack_->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            // The label was just deleted with the others; event() and inspectorTexts() test this
            // pointer before use.
            exifTable_ = nullptr;
        }
        renderedDetail_.reset();
        return;
    }
    rebuildInspector(*rules_->detail());
}

void LocalPhotoDetailView::rebuildInspector(const LocalImageDetail& detail) {
    // Most renders concern buttons or the image. Rebuilding for those would throw away the text
    // selected in the EXIF table and the widgets for nothing.
    if (renderedDetail_ == detail) {
        return;
    }
    renderedDetail_ = detail;
    while (QLayoutItem* item = inspectorStack_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The calls append to the stack, so their order is the order on screen.
    addIdentity(detail);
    addNotices(detail.image);
    inspectorStack_->addWidget(makeFacts(detail));
    addExifHeading(detail);
    if (!detail.exif.empty()) {
        exifTable_ = makeExifTable(detail.exif);
        inspectorStack_->addWidget(exifTable_);
    } else {
        exifTable_ = nullptr;
        inspectorStack_->addWidget(makeNoExif());
    }
}

// The file's kind, its name and where it lies.
void LocalPhotoDetailView::addIdentity(const LocalImageDetail& detail) {
    QWidget* content = inspectorContent_;
    const LocalImageSummary& image = detail.image;
    auto* kind = makeLabel(Text::asciiUppercased(Text::asciiUppercased(image.fileExtension) + " file"),
                           Brand::textStyleFont(TextStyle::caption1, FontWeight::semibold()),
                           Brand::accentText(), content);
    inspectorStack_->addWidget(kind);
    // Spacings are written as the wanted gap minus the stack's own spacing of 10: 4 - 10 adds -6.
    // A change of setSpacing() in makeInspector() has to be repeated in these places.
    inspectorStack_->addSpacing(4 - 10);
    auto* title = makeLabel(image.filename, Brand::textStyleFont(TextStyle::title2, FontWeight::semibold()),
                            SystemColor::label(), content, true);
    inspectorStack_->addWidget(title);
    auto* location =
        makeLabel(detail.folderName + " / " + image.relativePath, Brand::textStyleFont(TextStyle::caption1),
                  SystemColor::secondaryLabel(), content, true);
    // The tooltip gives the full path on disk, while the label shows the folder's name and the
    // path within it.
    location->setToolTip(QString::fromStdString(detail.folderPath + "/" + image.relativePath));
    inspectorStack_->addWidget(location);
    inspectorStack_->addSpacing(16 - 10);
}

// Whether the service holds the photo already, and metadata that could not be read.
void LocalPhotoDetailView::addNotices(const LocalImageSummary& image) {
    QWidget* content = inspectorContent_;
    // The two notices are independent: a photo may get both, one or neither, and the column simply
    // closes up.
    if (image.remoteStatus == LocalRemoteStatus::present) {
        auto* row = new QWidget(content);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        auto* cloud = new ImageView(row);
        cloud->setImage(SymbolImage::named("cloud.fill", 12));
        cloud->setTint(Brand::accent());
        rowLayout->addWidget(cloud, 0, Qt::AlignVCenter);
        rowLayout->addWidget(makeLabel("This photo is already safely stored in Korvane.",
                                       Brand::textStyleFont(TextStyle::caption1), Brand::accentText(), row,
                                       true),
                             1);
        inspectorStack_->addWidget(row);
    }
    if (image.metadataError) {
        auto* notice = makeLabel("Some metadata could not be read: " + *image.metadataError,
                                 Brand::textStyleFont(TextStyle::body), Brand::danger(), content, true);
        notice->setObjectName(QStringLiteral("metadataNotice"));
        inspectorStack_->addWidget(notice);
    }
}

// The facts, two a row.
QWidget* LocalPhotoDetailView::makeFacts(const LocalImageDetail& detail) {
    QWidget* content = inspectorContent_;
    auto* facts = new QWidget(content);
    auto* grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const auto list = LocalPhotosText::facts(detail, std::chrono::system_clock::now(),
                                             Text::Locale::current(), Text::TimeZone::current());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& fact = list[i];
        auto* cell = new QWidget(facts);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(8);
        auto* icon = new ImageView(cell);
        icon->setImage(SymbolImage::named(fact.symbol, 13));
        icon->setTint(SystemColor::secondaryLabel());
        cellLayout->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makeLabel(fact.label, Brand::textStyleFont(TextStyle::caption2),
                                   SystemColor::secondaryLabel(), cell));
        texts->addWidget(makeLabel(fact.value,
                                   Brand::textStyleFont(TextStyle::callout, FontWeight::semibold()),
                                   SystemColor::label(), cell, true));
        cellLayout->addLayout(texts, 1);
        // Gives the cell one name that joins label and value, so assistive technology can read the
        // pair together.
        cell->setAccessibleName(QString::fromStdString(fact.label + ": " + fact.value));
        // Fills row by row: index 0 and 1 go to row 0, index 3 to row 1, column 1. An odd count
        // leaves the last right cell empty.
        grid->addWidget(cell, static_cast<int>(i / 2), static_cast<int>(i % 2), Qt::AlignTop);
    }
    return facts;
}

void LocalPhotoDetailView::addExifHeading(const LocalImageDetail& detail) {
    QWidget* content = inspectorContent_;
    auto* exifHeader = new QWidget(content);
    auto* headerLayout = new QHBoxLayout(exifHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(makeLabel("EXIF metadata", Brand::textStyleFont(TextStyle::headline),
                                      SystemColor::label(), exifHeader));
    headerLayout->addStretch(1);
    // Counts the entries of the record, the same list the table below shows.
    headerLayout->addWidget(
        makeLabel(DisplayFormat::formatCount(static_cast<std::int64_t>(detail.exif.size()), "tag",
                                             std::nullopt, Text::Locale::current()),
                  Brand::textStyleFont(TextStyle::caption1), SystemColor::secondaryLabel(), exifHeader));
    inspectorStack_->addWidget(exifHeader);
    inspectorStack_->addSpacing(4 - 10);
    inspectorStack_->addWidget(makeLabel("All non-binary metadata stored in the local catalog.",
                                         Brand::textStyleFont(TextStyle::caption1),
                                         SystemColor::secondaryLabel(), content, true));
    inspectorStack_->addSpacing(12 - 10);
}

// One text for the whole list, however long: keys small and grey, values in the mono face.
QLabel* LocalPhotoDetailView::makeExifTable(const std::vector<LocalExifEntry>& exif) {
    // Rich text holds fixed colours, so the dynamic ones are resolved for the current appearance
    // here. event() has the table built again when the appearance changes.
    const QColor secondary = SystemColor::secondaryLabel().resolve(this);
    const QColor primary = SystemColor::label().resolve(this);
    const QFont keyFont =
        Font::system(preferredPointSize(TextStyle::caption1), FontWeight::regular()).qfont();
    const QFont valueFont =
        Brand::monoFont(preferredPointSize(TextStyle::caption1), FontWeight::medium()).qfont();
    QString text;
    for (std::size_t i = 0; i < exif.size(); ++i) {
        const auto& entry = exif[i];
        // The entry's text is inserted last. Each arg() call replaces the lowest marker left in
        // the string, so a key or value that itself contains "%3" would be filled in by a later
        // call if it came earlier.
        text += QStringLiteral("<div style=\"color:%1; font-family:'%2'; font-size:%3pt\">%4</div>")
                    .arg(secondary.name(QColor::HexArgb), keyFont.family())
                    .arg(keyFont.pointSizeF())
                    .arg(html(entry.key));
        // Values have a gap of 8 pixels below them, except the last one, so the table does not end
        // in empty space.
        text += QStringLiteral("<div style=\"color:%1; font-family:'%2'; font-size:%3pt; font-weight:500; "
                               "margin-bottom:%4px\">%5</div>")
                    .arg(primary.name(QColor::HexArgb), valueFont.family())
                    .arg(valueFont.pointSizeF())
                    .arg(i + 1 < exif.size() ? 8 : 0)
                    .arg(html(entry.value));
    }
    auto* table = new QLabel(inspectorContent_);
    // Set explicitly, so the label does not have to guess the format from the content.
    table->setTextFormat(Qt::RichText);
    table->setText(text);
    table->setWordWrap(true);
    table->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table->setAccessibleName(QStringLiteral("EXIF metadata"));
    return table;
}

QWidget* LocalPhotoDetailView::makeNoExif() {
    auto* empty = new QWidget(inspectorContent_);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(2);
    emptyLayout->addWidget(makeLabel("No EXIF tags available",
                                     Brand::textStyleFont(TextStyle::callout, FontWeight::semibold()),
                                     SystemColor::label(), empty));
    emptyLayout->addWidget(makeLabel("The file can still be uploaded normally.",
                                     Brand::textStyleFont(TextStyle::caption1), SystemColor::secondaryLabel(),
                                     empty));
    return empty;
}

std::vector<std::string> LocalPhotoDetailView::inspectorTexts() const {
    std::vector<std::string> texts;
    // Label has no meta-object of its own: find widgets and keep the labels.
    for (const QWidget* widget : inspectorContent_->findChildren<QWidget*>()) {
        if (const auto* label = dynamic_cast<const Label*>(widget)) {
            texts.push_back(label->text());
        }
    }
    // The table is a QLabel and so is missed by the cast above; it is added at the end, with its
    // markup as set.
    if (exifTable_) {
        texts.push_back(exifTable_->text().toStdString());
    }
    return texts;
}

void LocalPhotoDetailView::applyZoom(const LocalDetailZoom& zoom) {
    // Read before the new target overwrites it, as the animation needs it as its start.
    const double from = zoom_->magnification;
    zoom_->magnification = zoom.magnification;
    zoom_->centre = zoom.centre;
    // Pinches arrive unanimated so that the picture keeps up with the fingers. With an unchanged
    // magnification there is nothing to animate, and only the centre is applied.
    if (!zoom.animated || !motionAllowed(this) || from == zoom.magnification) {
        zoom_->apply(zoom.magnification, zoom.centre);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(200);
    animation->setStartValue(from);
    animation->setEndValue(zoom.magnification);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The area may be destroyed while the animation still runs; the guarded pointer turns a late
    // step into nothing.
    QPointer<ZoomArea> area(zoom_);
    // The centre stays the same through the steps, so the chosen point is brought to the middle as
    // the picture grows from, say, 1 to 2.5.
    connect(animation, &QVariantAnimation::valueChanged, this,
            [area, centre = zoom.centre](const QVariant& value) {
                if (area) {
                    area->apply(value.toDouble(), centre);
                }
            });
    // The animation deletes itself when it ends, so no member has to keep it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LocalPhotoDetailView::keyPressEvent(QKeyEvent* event) {
    // Ctrl alone decides the path. Ctrl+Left goes to handleKeyEquivalent(), which declines it, and
    // then on to the base class; an arrow with the keypad modifier still reaches handleKey() and
    // steps.
    const bool handled = (event->modifiers() & Qt::ControlModifier)
                             ? rules_->handleKeyEquivalent(event->key(), event->modifiers())
                             : rules_->handleKey(event->key());
    if (!handled) {
        QWidget::keyPressEvent(event);
    }
}

bool LocalPhotoDetailView::event(QEvent* event) {
    // The zoom keys win over the window's shortcuts while the detail has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // These must be the keys handleKeyEquivalent() acts on. Accepting the override makes Qt
        // send the key as an ordinary press to this view instead of triggering a shortcut.
        if (qualifiesAsShortcut(*key) && (key->key() == Qt::Key_Equal || key->key() == Qt::Key_Plus ||
                                          key->key() == Qt::Key_Minus || key->key() == Qt::Key_0)) {
            event->accept();
            return true;
        }
    }
    if (Appearance::affects(event) && renderedDetail_ && exifTable_) {
        // The EXIF text carries resolved colours: build it again in the new appearance, once the
        // change has reached every widget (the rebuild replaces some of them).
        // Not called once the view is gone: it is the call's context.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again because the call is queued, and the photo may have changed before
                // it runs.
                if (!renderedDetail_) {
                    return;
                }
                // Copied and then reset: rebuildInspector() returns early when the record equals
                // renderedDetail_, and it takes a reference that must not point into the value
                // just cleared.
                const LocalImageDetail detail = *renderedDetail_;
                renderedDetail_.reset();
                rebuildInspector(detail);
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void LocalPhotoDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    errorState_->setGeometry(rect());
    // A window 1101 pixels wide gets a column of 300, one of 1100 or less gets 260, leaving more
    // room for the picture.
    const int column = window()->width() > 1100 ? 300 : 260;
    inspector_->setFixedWidth(column);
    // The width of the vertical scroll bar is always set aside, so the text does not run under it
    // or wrap differently when the bar appears.
    inspectorContent_->setFixedWidth(column - inspector_->verticalScrollBar()->sizeHint().width());
}

void LocalPhotoDetailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Resolved at each painting, so the page's background follows a change of appearance without
    // being stored.
    painter.fillRect(rect(), Brand::background().resolve(this));
}

void LocalPhotoDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page takes the focus as soon as it shows, so that the arrows, Space and Escape work
    // without a click first.
    setFocus(Qt::OtherFocusReason);
}

} // namespace korvane
