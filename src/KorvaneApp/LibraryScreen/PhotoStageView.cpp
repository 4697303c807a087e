/*
 * Shows one photo that can be zoomed and panned, sharpening as pictures arrive. The stage keeps a
 * magnification and a scroll origin, and turns both into the geometry of a child widget that
 * paints the picture, so zooming resizes that child and panning moves it. A new photo starts with
 * its placeholder, then takes a preview and a full-size picture from the cache or from coroutines,
 * whose results count only while the same photo is showing. Once a zoom, resize or pinch settles,
 * the stage checks whether it needs a larger picture.
 */
#include "KorvaneApp/LibraryScreen/PhotoStageView.h"

#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/ImagePlaceholders.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

StagePictureView::StagePictureView(QWidget* parent)
    : QWidget(parent) {
    // The stage carries the accessible name and the graphic role, so its child is not announced as
    // a second element.
    Accessibility::setElement(this, false);
}

void StagePictureView::reset(const std::optional<std::string>& blurhash, int rotation) {
    // With the quality back at none, the next picture is accepted whatever its quality or size;
    // otherwise the last photo's full-size picture would keep out the new preview.
    quality_ = StagePictureQuality::none;
    pictureSize_.reset();
    rotation_ = rotation;
    image_ = QImage();
    imageBitmap_.reset();
    placeholderBitmap_ = blurhash ? cachedBlurHashImage(*blurhash) : nullptr;
    placeholder_ = placeholderBitmap_ ? imageOfBitmap(*placeholderBitmap_) : QImage();
    placeholderVisible_ = true;
    update();
}

bool StagePictureView::present(RemoteImagePipeline::Image picture, int rotation,
                               StagePictureQuality quality) {
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        return false;
    }
    const std::pair<int, int> pixels{picture->width, picture->height};
    // A refused picture leaves the whole state untouched, rotation included, so the picture
    // showing keeps its own turn and fit.
    if (!stagePictureReplaces(quality, pixels, quality_, pictureSize_)) {
        return false;
    }
    quality_ = quality;
    rotation_ = rotation;
    pictureSize_ = pixels;
    imageBitmap_ = std::move(picture);
    image_ = imageOfBitmap(*imageBitmap_);
    placeholderVisible_ = false;
    update();
    return true;
}

StagePictureFit StagePictureView::fit() const {
    return stagePictureFit(width(), height(), rotation_, pictureSize_);
}

void StagePictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const StagePictureFit box = fit();
    // With the origin moved to the centre before the turn, both pictures can be drawn as
    // rectangles centred on zero. The fit has already swapped the box sides for a quarter turn, so
    // the turned result lies within the widget.
    painter.translate(width() / 2.0, height() / 2.0);
    // A clockwise turn of the stored picture stands it upright.
    painter.rotate(rotation_);
    if (placeholderVisible_ && !placeholder_.isNull()) {
        // The placeholder is fitted by its own pixel size, because no picture size is known until
        // a real picture has been presented.
        const StagePictureFit holder = stagePictureFit(
            width(), height(), rotation_, std::pair{placeholder_.width(), placeholder_.height()});
        painter.drawImage(QRectF(-holder.fittedWidth / 2, -holder.fittedHeight / 2, holder.fittedWidth,
                                 holder.fittedHeight),
                          placeholder_);
    }
    if (!image_.isNull()) {
        painter.drawImage(
            QRectF(-box.fittedWidth / 2, -box.fittedHeight / 2, box.fittedWidth, box.fittedHeight), image_);
    }
}

void StagePictureView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onDoubleClick) {
        // The position is in this widget's coordinates, which span the whole zoomed document and
        // not just its visible part; toggleZoom converts it.
        onDoubleClick(event->position());
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

PhotoStageView::PhotoStageView(QWidget* parent, RemoteImagePipeline& pipeline)
    : QWidget(parent)
    , pipeline_(pipeline)
    , picture_(new StagePictureView(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    picture_->onDoubleClick.subscribe(lifetime_, [this](QPointF at) { toggleZoom(at); });
    AccessibilityTraits traits;
    traits.role = QAccessible::Graphic;
    Accessibility::setTraits(this, traits);
    zoom_.onFrame = [this] { zoomFrame(); };
    // A touchpad's pinch comes as the platform's zoom gesture or, from a touch screen, as Qt's
    // own pinch recognised over the stage and its picture.
    grabGesture(Qt::PinchGesture);
    placePicture();
}

void PhotoStageView::show(const PhotoSummary& photo) {
    const bool same = photoID_ && *photoID_ == photo.id;
    photoID_ = photo.id;
    setAccessibleName(QString::fromStdString(photo.details.originalFilename.value_or(photo.filename)));
    // The same photo shown again keeps its zoom, scroll position and pictures.
    if (same) {
        ensureFullImage();
        return;
    }
    // The running zoom is stopped first, as a later frame would apply the old photo's target to
    // the new one. Going back to 1× also brings the origin to zero, and it must happen before the
    // full-size check below, which reads the magnification.
    zoom_.remove("magnification");
    zoomTarget_.reset();
    applyMagnification(1.0, QPointF(width() / 2.0, height() / 2.0));
    if (fullTask_) {
        fullTask_->cancel();
    }
    fullTask_.reset();
    if (previewTask_) {
        previewTask_->cancel();
    }
    previewTask_.reset();
    // Sizes asked for on behalf of the last photo must not count as covering this one.
    requests_.reset();

    const ImageSource preview = photo.displaySource();
    const ImageSource full = photo.fullImageSource();
    fullSource_ = full.url ? std::optional<ImageSource>(full) : std::nullopt;
    const int previewRotation = preview.url ? preview.rotation : 0;
    // This has to come before the cache lookup, since it would wipe out a preview presented
    // earlier.
    picture_->reset(photo.blurhash, previewRotation);
    if (const auto url = remoteImageAddress(preview.url)) {
        if (auto hit = pipeline_.cachedImage(*url, previewSize)) {
            picture_->present(std::move(hit), previewRotation, StagePictureQuality::preview);
        } else {
            const std::int64_t id = photo.id;
            previewTask_ = lifetime_.spawn([this, address = *url, previewRotation, id]() {
                return loadPreview(address, previewRotation, id);
            });
        }
    }
    ensureFullImage();
}

// The address is taken by value so that the coroutine owns it across the wait.
Async<void> PhotoStageView::loadPreview(std::string url, int rotation, std::int64_t id) {
    auto picture = co_await pipeline_.image(url, previewSize);
    // Another photo may have been shown during the wait, and its picture must not be replaced by
    // this one.
    if (photoID_ != id || !picture) {
        co_return;
    }
    if (picture_->quality() == StagePictureQuality::full) {
        co_return;
    }
    picture_->present(std::move(picture), rotation, StagePictureQuality::preview);
}

Async<void> PhotoStageView::loadFull(std::string url, int rotation, std::int64_t id, int size) {
    auto picture = co_await pipeline_.image(url, size);
    // The photo is checked before the failure is recorded, because the request record now belongs
    // to whichever photo is showing.
    if (photoID_ != id) {
        co_return;
    }
    if (!picture) {
        // Forgetting the size lets a later check ask again; nothing is retried from here.
        requests_.failed(size);
        co_return;
    }
    picture_->present(std::move(picture), rotation, StagePictureQuality::full);
}

// Can be called at any time: it returns early while the photo, address, window or layout is
// missing, and repeated calls for a covered size start no load. That is why showing, resizing and
// the end of a zoom all simply call it.
void PhotoStageView::ensureFullImage() {
    if (!photoID_ || !fullSource_) {
        return;
    }
    const auto url = remoteImageAddress(fullSource_->url);
    if (!url || !isInWindow(this) || width() <= 1) {
        return;
    }
    // Used while the window has no native handle to give its real pixel ratio.
    double scale = 2;
    if (scaleOverride_) {
        scale = *scaleOverride_;
    } else if (const QWindow* handle = window()->windowHandle()) {
        scale = handle->devicePixelRatio();
    }
    // A stage 1000 wide and 700 high at scale 2 needs 2000 pixels when fitted and 4000 at 2×, each
    // passed through the bucket steps. Zooming back out asks for nothing, as the larger size
    // covers it.
    const auto size = requests_.request(stageNeededFullSize(scale, width(), height(), magnification_));
    if (!size) {
        return;
    }
    const int rotation = fullSource_->rotation;
    // An earlier, smaller load may still be running after a hit here; if it ends later, present
    // refuses it for having fewer pixels.
    if (auto hit = pipeline_.cachedImage(*url, *size)) {
        picture_->present(std::move(hit), rotation, StagePictureQuality::full);
        return;
    }
    // Only a larger size gets this far, so the pending smaller load is no longer needed.
    if (fullTask_) {
        fullTask_->cancel();
    }
    const std::int64_t id = *photoID_;
    fullTask_ = lifetime_.spawn([this, address = *url, rotation, id, requested = *size]() {
        return loadFull(address, rotation, id, requested);
    });
}

void PhotoStageView::setMagnification(double magnification, std::optional<QPointF> at, bool animated) {
    // The point is in the stage's visible coordinates, not the document's; without one, the centre
    // stays in place.
    const QPointF point = at.value_or(QPointF(width() / 2.0, height() / 2.0));
    const double target = StageZoom::clamp(magnification);
    if (!animated || !motionAllowed(this)) {
        // A leftover animation would overwrite the value set here on its next frame.
        zoom_.remove("magnification");
        zoomTarget_.reset();
        applyMagnification(target, point);
        ensureFullImage();
        return;
    }
    // The point and target are kept for zoomFrame, which moves the picture frame by frame and
    // makes the full-size check only at the end.
    zoomPoint_ = point;
    zoomTarget_ = target;
    zoom_.add("magnification", Animation{.keyPath = "magnification",
                                         .from = {magnification_},
                                         .to = {target},
                                         .duration = zoomDuration,
                                         .curve = TimingCurve::easeInEaseOut()});
}

void PhotoStageView::zoomFrame() {
    if (const auto value = zoom_.presentation("magnification")) {
        applyMagnification(value->front(), zoomPoint_);
        return;
    }
    // The target is missing when the zoom has already been finished or was interrupted by a pinch,
    // a direct zoom or a new photo.
    if (!zoomTarget_) {
        return;
    }
    // The last step lands exactly on the target, and emptying it at the same time makes the ending
    // run once.
    applyMagnification(*std::exchange(zoomTarget_, std::nullopt), zoomPoint_);
    ensureFullImage();
}

void PhotoStageView::toggleZoom(QPointF documentPoint) {
    // With the origin at 300, a document point at 900 lies at 600 in the visible area.
    const QPointF at = documentPoint - origin_;
    setMagnification(StageZoom::toggleTarget(magnification_), at, true);
}

void PhotoStageView::applyMagnification(double magnification, QPointF at) {
    // The old magnification is needed for the ratio, so it is read before being overwritten.
    const double from = magnification_;
    magnification_ = StageZoom::clamp(magnification);
    // Zooming out can move the held point, because the origin stays within the document: at width
    // 800, going from 2× to 1× at 600 with origin 100 gives -250, which becomes 0.
    origin_ = QPointF(stageOriginZoomedAt(origin_.x(), at.x(), from, magnification_, width()),
                      stageOriginZoomedAt(origin_.y(), at.y(), from, magnification_, height()));
    placePicture();
}

void PhotoStageView::placePicture() {
    // Only the geometry is rounded. The origin keeps its fractions, so small pans and zoom steps
    // do not add up rounding errors.
    const QSize document(static_cast<int>(std::round(width() * magnification_)),
                         static_cast<int>(std::round(height() * magnification_)));
    picture_->setGeometry(
        QRect(QPoint(static_cast<int>(std::round(-origin_.x())), static_cast<int>(std::round(-origin_.y()))),
              document));
}

void PhotoStageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The magnification survives a resize, but the document's length follows the view, so the old
    // origin may lie too far along. At 2×, shrinking from 1000 to 800 wide brings an origin of 900
    // down to 800.
    origin_ = QPointF(stageCentredOrigin(origin_.x(), width() * magnification_, width()),
                      stageCentredOrigin(origin_.y(), height() * magnification_, height()));
    placePicture();
    ensureFullImage();
}

void PhotoStageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A photo set before the stage was in a window got no full-size request, so the check is
    // repeated here.
    ensureFullImage();
}

void PhotoStageView::pinch(double factor, QPointF at) {
    // The fingers take over from a running double-click zoom.
    zoom_.remove("magnification");
    zoomTarget_.reset();
    // The factor applies to the current, already clamped zoom. Pinching on at 6× stores no excess,
    // and a following factor of 0.9 gives 5.4× at once.
    applyMagnification(StageZoom::clamp(magnification_ * factor), at);
}

bool PhotoStageView::event(QEvent* event) {
    // Larger pictures are asked for once the fingers are lifted, not at every step of a pinch.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // The value is a change, not a total: 0.05 enlarges the current zoom by a twentieth.
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Where the fingers are, whichever of the stage and its picture the event reached.
            pinch(1 + gesture->value(), mapFromGlobal(gesture->globalPosition()));
            event->accept();
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            ensureFullImage();
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* gesture = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // The gesture also reports moves of its centre. Without this test, such an update
            // would multiply in the last scale factor again; that factor is relative to the
            // previous step, as pinch expects.
            if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                pinch(gesture->scaleFactor(), mapFromGlobal(gesture->centerPoint()));
            }
            if (gesture->state() == Qt::GestureFinished || gesture->state() == Qt::GestureCanceled) {
                ensureFullImage();
            }
            gestures->accept(gesture);
            return true;
        }
    }
    return QWidget::event(event);
}

void PhotoStageView::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
        const bool precise = !event->pixelDelta().isNull();
        // A mouse wheel's step is 120 eighths of a degree; Alt turns Qt's vertical steps sideways.
        const QPoint angle = event->angleDelta();
        const double steps = (angle.y() != 0 ? angle.y() : angle.x()) / 120.0;
        // One wheel step gives 1 and a factor of 1.1; ten trackpad pixels give 10 and, at a
        // hundredth each, the same factor.
        const double delta = precise ? event->pixelDelta().y() : steps;
        setMagnification(StageZoom::afterWheel(magnification_, delta, precise), event->position(), false);
        event->accept();
        return;
    }
    if (StageZoom::zoomed(magnification_)) {
        // A wheel step pans by 40 units, while a trackpad's pixels are used as they come.
        const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 120.0 * 40
                                                           : QPointF(event->pixelDelta());
        // A positive delta moves towards the start of the document, hence the subtraction, and the
        // origin stops at either edge.
        origin_ = QPointF(stageCentredOrigin(origin_.x() - delta.x(), width() * magnification_, width()),
                          stageCentredOrigin(origin_.y() - delta.y(), height() * magnification_, height()));
        placePicture();
        event->accept();
        return;
    }
    // A fitted picture does not scroll: the event goes on to the parent.
    event->ignore();
}

} // namespace korvane
