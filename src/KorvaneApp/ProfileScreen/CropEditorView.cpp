/*
 * Shows the crop step of the profile picker and turns mouse, wheel, pinch, slider and button input
 * into calls on a CropEditorModel. The canvas does not move the crop itself: it emits onDrag and
 * onZoom, the view forwards them to the model, and render() copies the model's state back into the
 * canvas, sliders, buttons and labels. The constructor ends with one render(), and it has to run
 * again after each model change for the screen to follow. Between view and canvas lies a surface
 * that derives the canvas size from its own width.
 */
#include "KorvaneApp/ProfileScreen/CropEditorView.h"

#include "KorvaneApp/ProfileScreen/ProfilePickerRules.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGestureEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double avatarCanvasSide = 320;
constexpr double canvasInset = 16;
// Height over width, 5 to 16: a banner canvas 448 points wide is 140 high.
constexpr double bannerHeightRatio = 0.3125;

// Draws at twice the size and marks the pixmap with the same ratio, so the icon keeps its 13 point
// size and stays sharp on dense screens. The colour is fixed into the pixels here, which is why
// updateIcons() must run again when the appearance changes. An unknown symbol gives an empty icon.
QIcon symbolIcon(const char* name, const QWidget* tintFrom) {
    auto image = SymbolImage::named(name, 13, FontWeight::medium());
    if (!image) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(image->render(2, Brand::textPrimary().resolve(tintFrom)));
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

// The rounded surface under the canvas: the canvas centred, 16 points from its top and bottom, a
// square of at most 320 points for the avatar, the surface's width less 32 for the banner.
class CropSurface : public SurfaceView {
public:
    CropSurface(CropCanvasView* canvas, QWidget* parent)
        : SurfaceView(parent)
        , canvas_(canvas) {
        canvas_->setParent(this);
        setFillColor(SystemColor::tertiaryFill());
        setStrokeColor(std::nullopt);
        setCornerRadius(20);
        setMinimumHeight(192);
    }

    // For a width of 480, 448 points are free: the avatar gets 320 by 320, the banner 448 by 140.
    // At 300 the avatar shrinks to 268. Below 32 the free width is held at 0, so no size turns
    // negative.
    QSize canvasSize(int width) const {
        const double free = std::max(0.0, width - 2 * canvasInset);
        if (canvas_->kind() == ProfileImageKind::avatar) {
            const int side = int(std::floor(std::min(avatarCanvasSide, free)));
            return {side, side};
        }
        return {int(std::floor(free)), int(std::floor(free * bannerHeightRatio))};
    }
    bool hasHeightForWidth() const override { return true; }
    // At a width of 480 the avatar needs 320 + 32 = 352 points; the banner needs only 172 and is
    // raised to 192.
    int heightForWidth(int width) const override {
        return std::max(192, canvasSize(width).height() + int(2 * canvasInset));
    }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        SurfaceView::resizeEvent(event);
        const QSize size = canvasSize(width());
        const int wanted = heightForWidth(width());
        // Setting the height causes another resize. The wanted height depends on the width alone,
        // so the next pass finds it already reached and the recursion ends.
        if (height() != wanted) {
            setFixedHeight(wanted);
        }
        canvas_->setGeometry((width() - size.width()) / 2, int(canvasInset), size.width(), size.height());
    }

private:
    CropCanvasView* canvas_;
};

} // namespace

CropCanvasView::CropCanvasView(ProfileImageKind kind, QWidget* parent)
    : QWidget(parent)
    , kind_(kind) {
    // Qt sends a pinch as a Gesture event only to a widget that has grabbed it; event() picks it
    // up.
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    AccessibilityTraits traits;
    traits.role = QAccessible::Graphic;
    Accessibility::setTraits(this, std::move(traits));
}

void CropCanvasView::setInteractive(bool interactive) {
    if (interactive_ == interactive) {
        return;
    }
    interactive_ = interactive;
    updateCursor();
}

void CropCanvasView::setContent(CropEditorModel::Working working, CropPosition position) {
    // The pictures are compared by pointer, not by pixels, so this is cheap, and a render() that
    // changed neither picture nor crop causes no repaint.
    if (working == working_ && position == position_) {
        return;
    }
    working_ = std::move(working);
    position_ = position;
    updateCursor();
    update();
}

// Computed anew from the current rect() on each call, so a resized canvas needs no stored geometry
// brought up to date. Empty without a picture.
QRectF CropCanvasView::previewRect() const {
    if (!working_) {
        return {};
    }
    return cropPreviewRect(kind_, QSizeF(working_->full.width, working_->full.height),
                           QSizeF(working_->preview.width, working_->preview.height), position_,
                           QRectF(rect()));
}

QPainterPath CropCanvasView::clipPath() const {
    QPainterPath path;
    // The ellipse is a circle because the surface makes the avatar canvas square.
    if (kind_ == ProfileImageKind::avatar) {
        path.addEllipse(QRectF(rect()));
    } else {
        path.addRoundedRect(QRectF(rect()), 14, 14);
    }
    return path;
}

void CropCanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip is set before the fill so that the white keeps to the crop's shape too. White shows
    // through transparent pixels and stands alone while there is no picture.
    painter.setClipPath(clipPath());
    painter.fillRect(rect(), Qt::white);
    if (working_) {
        painter.drawImage(previewRect(), imageOfBitmap(working_->preview));
    }
}

void CropCanvasView::mousePressEvent(QMouseEvent* event) {
    if (!interactive_ || !working_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Keeps the crop as it was at the press; every move of this drag is measured from it.
    dragStart_ = DragStart{event->position(), position_};
    updateCursor();
}

void CropCanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!interactive_ || !dragStart_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The whole way since the press, not the step since the last move, so rounding in the model
    // cannot add up. Pressed at (100, 50) and now at (130, 40), it reports 30 and -10 against the
    // starting crop.
    const QPointF moved = event->position() - dragStart_->point;
    onDrag(dragStart_->position, moved.x(), moved.y(), width());
}

void CropCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    // interactive_ is deliberately not asked: when the canvas is locked during a drag, the release
    // must still clear dragStart_, or the wheel would stay blocked and the next unlock would
    // resume the drag.
    if (!dragStart_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragStart_.reset();
    updateCursor();
}

void CropCanvasView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Ignoring the event offers it to the parent, so a scroll area around the editor can still
    // scroll. Zoom also waits for a running drag, which works from the crop held since the press.
    if (!interactive_ || !working_ || delta == 0 || dragStart_) {
        event->ignore();
        return;
    }
    onZoom(wheelZoom(position_.zoom, delta));
    event->accept();
}

bool CropCanvasView::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // scaleFactor() is the factor since the previous step, so subtracting 1 gives an
            // increment: 1.05 becomes 0.05. The native gesture below already delivers its value in
            // that form. Pinch events without a scale change, such as pure rotation, do not zoom.
            if (interactive_ && working_ && (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)) {
                onZoom(pinchZoom(position_.zoom, pinch->scaleFactor() - 1));
            }
            // Accepted even while locked, so the pinch does not go on to a parent widget.
            gestures->accept(pinch);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && interactive_ && working_) {
            onZoom(pinchZoom(position_.zoom, gesture->value()));
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Derives the cursor from interactive_, working_ and dragStart_ alone, so it must be called after
// a change to any of them.
void CropCanvasView::updateCursor() {
    if (!interactive_ || !working_) {
        unsetCursor();
        return;
    }
    setCursor(dragStart_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

CropEditorView::CropEditorView(std::shared_ptr<CropEditorModel> model, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model)) {
    const Font regular = Brand::font(13, FontWeight::regular());
    const DynamicColor destructive = Brand::dynamicColor(0xC8341F, 0xE04A33);
    preparing_ = makeSingleLineLabel("Preparing image…", regular, Brand::textSecondary(), this);
    errorLabel_ = new Label("", this);
    errorLabel_->setFont(regular);
    errorLabel_->setTextColor(destructive);
    errorLabel_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    errorLabel_->setHorizontalCompressionResistance(250);
    errorLabel_->hide();

    // Made without a parent; CropSurface adopts it below and from then on owns it.
    canvas_ = new CropCanvasView(model_->kind());
    std::weak_ptr<CropEditorModel> weak = model_;
    canvas_->onDrag.subscribe(lifetime_, [weak](CropPosition start, double dx, double dy, double width) {
        if (auto model = weak.lock()) {
            model->drag(start, dx, dy, width);
        }
    });
    canvas_->onZoom.subscribe(lifetime_, [weak](double zoom) {
        if (auto model = weak.lock()) {
            model->setValue(zoom, CropAxis::zoom);
        }
    });
    canvas_->setAccessibleName(QString::fromUtf8(rawValue(model_->kind()).data()) +
                               QStringLiteral(" crop preview"));

    auto* hint = new Label("Drag to reposition, or use the controls below.", this);
    hint->setFont(regular);
    hint->setTextColor(Brand::textSecondary());
    hint->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    hint->setHorizontalCompressionResistance(250);
    surface_ = new CropSurface(canvas_, this);

    auto* controls = new QVBoxLayout;
    controls->setSpacing(12);
    for (const auto& [axis, title, low, high] :
         {std::tuple{CropAxis::zoom, "Zoom", 1, 5}, std::tuple{CropAxis::horizontal, "Horizontal", 0, 1},
          std::tuple{CropAxis::vertical, "Vertical", 0, 1}}) {
        auto* label = makeSingleLineLabel(title, regular, Brand::textPrimary(), this);
        label->setFixedWidth(96);
        auto* slider = new QSlider(Qt::Horizontal, this);
        // QSlider holds whole numbers, so the range is stretched by sliderScale; slid() divides by
        // it and render() multiplies.
        slider->setRange(low * sliderScale, high * sliderScale);
        slider->setAccessibleName(QString::fromUtf8(title));
        slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Connected after setRange(), because lifting the zoom minimum above 0 moves the slider,
        // and that would call slid() before the slider is in sliders_.
        connect(slider, &QSlider::valueChanged, this, [this, slider] { slid(slider); });
        sliders_[axis] = slider;
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(label);
        row->addWidget(slider, 1);
        controls->addLayout(row);
    }

    rotateButton_ = new QPushButton(QStringLiteral("Rotate"), this);
    // In a dialog, Qt lets an auto-default button take the Enter key; that would turn the picture
    // by accident.
    rotateButton_->setAutoDefault(false);
    resetButton_ = new QPushButton(QStringLiteral("Reset"), this);
    resetButton_->setFlat(true);
    updateIcons();
    resetButton_->setAutoDefault(false);
    connect(rotateButton_, &QPushButton::clicked, this, [this] { (void)model_->rotate(); });
    connect(resetButton_, &QPushButton::clicked, this, [this] { (void)model_->reset(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(rotateButton_);
    buttons->addWidget(resetButton_);
    buttons->addStretch();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(20);
    root->addWidget(hint);
    root->addWidget(surface_);
    root->addWidget(preparing_);
    root->addLayout(controls);
    root->addLayout(buttons);
    root->addWidget(errorLabel_);
    root->addStretch(1);
    // Must come last, since it touches the canvas, sliders, buttons and labels made above.
    render();
}

void CropEditorView::updateIcons() {
    rotateButton_->setIcon(symbolIcon("arrow.clockwise", this));
    resetButton_->setIcon(symbolIcon("arrow.counterclockwise", this));
}

bool CropEditorView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        updateIcons();
    }
    return QWidget::event(event);
}

// Finds the axis by looking for the sender among the few sliders, then hands the model the value
// in its own units. The model's rounding comes back to the slider through render().
void CropEditorView::slid(QSlider* sender) {
    for (const auto& [axis, slider] : sliders_) {
        if (slider == sender) {
            model_->setValue(double(slider->value()) / sliderScale, axis);
            return;
        }
    }
}

void CropEditorView::render() {
    const bool disabled = model_->isWorking();
    const CropPosition position = model_->position();
    canvas_->setInteractive(!disabled);
    canvas_->setContent(model_->working(), position);
    for (const auto& [axis, slider] : sliders_) {
        slider->setEnabled(!disabled);
        const double value = axis == CropAxis::zoom         ? position.zoom
                             : axis == CropAxis::horizontal ? position.x
                                                            : position.y;
        // Writes only on a real difference, so a slider under the user's hand is not set again to
        // the value it just sent. The tolerance absorbs the floating-point error of the division.
        if (std::abs(double(slider->value()) / sliderScale - value) > 0.0001) {
            // Without the blocker setValue() would emit valueChanged, and slid() would write to
            // the model in the middle of showing it.
            const QSignalBlocker quiet(slider);
            slider->setValue(int(std::lround(value * sliderScale)));
        }
    }
    rotateButton_->setEnabled(!disabled);
    resetButton_->setEnabled(!disabled);
    const bool preparing = model_->preparing();
    preparing_->setVisible(preparing);
    // Announced only on the change into preparing; repeated renders during one preparation stay
    // silent.
    if (preparing && !wasPreparing_) {
        postAccessibilityAnnouncement("Preparing image…", false);
    }
    wasPreparing_ = preparing;
    const std::string& error = model_->error();
    errorLabel_->setText(error);
    errorLabel_->setVisible(!error.empty());
    // The last text shown is remembered so that an error is read out once, not at each render. An
    // empty text is remembered too, so the same error is announced again if a render in between
    // showed none.
    if (error != shownError_) {
        shownError_ = error;
        if (!error.empty()) {
            postAccessibilityAnnouncement(error, true);
        }
    }
}

} // namespace korvane
