/*
 * Paints the newest camera picture and lays the overlay, histogram and badges over it as child
 * widgets. A change in the shared frame holder runs frameChanged, which passes a new frame size to
 * the overlay and asks for a repaint; paintEvent then takes whatever frame is newest at that
 * moment. Live-view info, status and battery text are pushed in separately through the show
 * methods, and an absent value hides its badge or histogram. The stage and the overlay fit the
 * frame with the same function over the same area, which keeps the marks aligned with the picture.
 */
#include "KorvaneApp/CameraScreen/CameraLiveViewStage.h"

#include "KorvaneApp/Camera/CameraLiveViewOverlay.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"
#include "KorvaneApp/CameraScreen/CameraLiveRules.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace korvane {

namespace {

const QColor kPlate = QColor::fromRgbF(0, 0, 0, 0.55f);
const QColor kLevelGreen = QColor::fromRgbF(0.29f, 0.87f, 0.50f);

// The area a frame of `frame` covers in `bounds`, scaled to fit and centred.
QRectF fittedRect(const QRectF& bounds, const QSizeF& frame) {
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones, before the divisions below.
    if (!(frame.width() > 0) || !(frame.height() > 0)) {
        return {};
    }
    // The smaller ratio wins, so the whole frame fits and the spare room is split evenly. A
    // 640x480 frame in 900x600 has ratios 1.25 and about 1.41; it is scaled by 1.25 to 800x600 and
    // starts 50 from the left.
    const double scale = std::min(bounds.height() / frame.height(), bounds.width() / frame.width());
    const QSizeF size(frame.width() * scale, frame.height() * scale);
    return {QPointF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2), size};
}

} // namespace

// ---- overlay ----

void drawCameraGrid(QPainter& painter, const QRectF& rect) {
    // Saving and restoring keeps the grid's thin pen from leaking into the caller's later drawing.
    painter.save();
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.22f), 0.5));
    for (const double share : {1.0 / 3, 2.0 / 3}) {
        const double x = rect.left() + rect.width() * share;
        const double y = rect.top() + rect.height() * share;
        painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
        painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
    painter.restore();
}

CameraOverlayView::CameraOverlayView(QWidget* parent)
    : QWidget(parent) {
    // The overlay covers the whole stage, so without this it would take the clicks that the stage
    // turns into picks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(this, false);
}

QRectF CameraOverlayView::pictureRect() const {
    return fittedRect(QRectF(rect()), frameSize);
}

void CameraOverlayView::paintEvent(QPaintEvent*) {
    // Before a frame size is known there is nothing to align to, and the width is a divisor below.
    if (!(frameSize.width() > 0)) {
        return;
    }
    const QRectF picture = pictureRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsGrid) {
        drawCameraGrid(painter, picture);
    }
    if (!info) {
        return;
    }
    // Widget units per frame pixel. One factor serves both axes because the fit keeps the frame's
    // proportions.
    const double s = picture.width() / frameSize.width();
    // Line thickness is chosen in frame pixels and then scaled with the picture: a 1280-wide frame
    // gives 4, a 640-wide one gives 2, which is also the minimum.
    const double lineWidth = s * std::max(2.0, std::round(frameSize.width() / 320));
    painter.setBrush(Qt::NoBrush);
    // Focus boxes use the coordinates of the reported image area, not those of the frame, so its
    // origin is subtracted and its size scaled to the frame's. With s at 0.5, a 1200-wide frame
    // and a 6000-wide area, sx is 0.1, and a box 3000 in from the area's edge lands 300 from the
    // picture's left.
    if (const auto& image = info->image; image && image->width > 0 && image->height > 0) {
        const double sx = s * (frameSize.width() / image->width);
        const double sy = s * (frameSize.height() / image->height);
        for (const CameraLiveViewAfFrame& frame : info->afFrames) {
            const QRectF box(picture.left() + sx * (frame.rect.x - image->x),
                             picture.top() + sy * (frame.rect.y - image->y), sx * frame.rect.width,
                             sy * frame.rect.height);
            painter.setPen(QPen(cameraColor(cameraAfFrameColor(frame.status, frame.selected)), lineWidth));
            painter.drawRect(box);
        }
    }
    // The line is drawn only when a roll is reported and the posture is 0; a missing posture
    // counts as 0.
    if (const auto& level = info->level; level && level->rollDegrees && level->posture.value_or(0) == 0) {
        const double roll = *level->rollDegrees;
        const QColor colour = cameraColor(cameraIsLevel(roll) ? "#22c55e" : "rgba(255, 255, 255, 0.85)");
        QPainterPath path;
        for (const CameraOverlaySegment& segment :
             levelSegments(roll, frameSize.width(), frameSize.height())) {
            // Each segment starts with its own moveTo, so separate segments are not joined. Their
            // points are in frame pixels, hence the scaling by s.
            path.moveTo(picture.left() + s * segment.from.x, picture.top() + s * segment.from.y);
            path.lineTo(picture.left() + s * segment.to.x, picture.top() + s * segment.to.y);
        }
        painter.setPen(QPen(colour, lineWidth));
        painter.drawPath(path);
    }
}

// ---- histogram ----

CameraHistogramView::CameraHistogramView(QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(QStringLiteral("Histogram"));
}

void CameraHistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlate);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    if (!histogram) {
        return;
    }
    const auto fill = [&](const std::vector<int>& values, const char* colour) {
        const std::vector<CameraOverlayPoint> points = histogramPoints(values, width(), height());
        // Leaves before front() is called, which needs at least one point.
        if (points.empty()) {
            return;
        }
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.moveTo(points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) {
            path.lineTo(points[i].x, points[i].y);
        }
        path.closeSubpath();
        painter.fillPath(path, cameraColor(colour));
    };
    // The colour channels are optional and go down first; luminance is painted last, over them.
    if (histogram->red) {
        fill(*histogram->red, "rgba(239, 68, 68, 0.35)");
    }
    if (histogram->green) {
        fill(*histogram->green, "rgba(34, 197, 94, 0.35)");
    }
    if (histogram->blue) {
        fill(*histogram->blue, "rgba(59, 130, 246, 0.35)");
    }
    fill(histogram->luminance, "rgba(255, 255, 255, 0.6)");
}

// ---- stage ----

CameraLiveViewStage::CameraLiveViewStage(std::shared_ptr<CameraNewestFrame> frames, QWidget* parent)
    : QWidget(parent)
    , frames_(std::move(frames))
    , overlay_(new CameraOverlayView(this))
    , histogram_(new CameraHistogramView(this))
    , hud_(new QWidget(this))
    , rec_(new CameraHUDBadge("REC", Brand::danger()))
    , held_(new CameraHUDBadge("Shutter held", QColor(255, 149, 0)))
    , battery_(new CameraHUDBadge({}, kPlate))
    , shots_(new CameraHUDBadge({}, kPlate))
    , movieTime_(new CameraHUDBadge({}, kPlate))
    , level_(new CameraHUDBadge({}, kPlate)) {
    auto* badges = new QHBoxLayout(hud_);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(6);
    // Clicks on the badges reach the picture beneath them.
    hud_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badges are created without a parent. Adding them to this layout makes them children of
    // hud_, which then owns them.
    for (CameraHUDBadge* badge : {rec_, held_, battery_, shots_, movieTime_, level_}) {
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badges->addWidget(badge, 0, Qt::AlignVCenter);
    }
    badges->addStretch(1);
    Accessibility::setElement(hud_, false);
    histogram_->hide();
    setAccessibleName(QStringLiteral("Camera live view"));
    overlay_->raise();
    hud_->raise();
    histogram_->raise();
    // The subscription is tied to lifetime_ because the callback captures this. The direct call
    // after it picks up a frame that was already there before subscribing.
    frames_->onChange.subscribe(lifetime_, [this] { frameChanged(); });
    frameChanged();
}

void CameraLiveViewStage::frameChanged() {
    if (const std::optional<CameraLiveFrame>& frame = frames_->frame()) {
        const QSize size(frame->width, frame->height);
        // The overlay needs only the size, so it is touched only when that changes. If the frame
        // goes away, the last size stays in use for the overlay and for pick.
        if (size != frameSize_) {
            frameSize_ = size;
            overlay_->frameSize = QSizeF(size);
            overlay_->update();
        }
    }
    QWidget::update();
}

QImage CameraLiveViewStage::picture() const {
    const std::optional<CameraLiveFrame>& frame = frames_->frame();
    // With no frame this is a null image. The conversion runs on every call, and so on every
    // repaint.
    return frame ? imageOfBitmap(frame->picture) : QImage();
}

void CameraLiveViewStage::showInfo(const std::optional<CameraLiveViewInfo>& info) {
    // Passing no info also clears the old focus boxes and level line, since the overlay draws from
    // this copy.
    overlay_->info = info;
    overlay_->update();
    if (info && info->histogram) {
        histogram_->histogram = info->histogram;
        histogram_->update();
        histogram_->show();
    } else {
        histogram_->hide();
    }
    if (info && info->level && info->level->rollDegrees) {
        const double roll = *info->level->rollDegrees;
        level_->setText(cameraLevelText(roll));
        // The same test colours the overlay's line, so both turn green together. Unlike the line,
        // the badge does not depend on the posture.
        level_->setTextColor(cameraIsLevel(roll) ? kLevelGreen : CameraHUDBadge::defaultTextColor());
        level_->show();
    } else {
        level_->hide();
    }
}

void CameraLiveViewStage::showStatus(bool recording, bool shutterHeld,
                                     const std::optional<CameraRecordable>& recordable) {
    rec_->setVisible(recording);
    held_->setVisible(shutterHeld);
    if (recordable && recordable->stillImage) {
        shots_->setText(std::to_string(*recordable->stillImage) + " shots");
        shots_->show();
    } else {
        shots_->hide();
    }
    if (recordable && recordable->movieDuration) {
        // The value is narrowed to int below, so it is limited first: -5 becomes 0, and 5000000000
        // becomes 2147483647.
        const std::int64_t seconds =
            std::clamp<std::int64_t>(*recordable->movieDuration, 0, std::numeric_limits<int>::max());
        movieTime_->setText(movieClockText(static_cast<int>(seconds)));
        movieTime_->show();
    } else {
        movieTime_->hide();
    }
}

void CameraLiveViewStage::showBattery(const std::optional<std::string>& text) {
    battery_->setText(text.value_or(std::string()));
    battery_->setAccessibleName(text ? QString::fromStdString("Battery " + *text) : QString());
    battery_->setVisible(text.has_value());
}

std::optional<QPoint> CameraLiveViewStage::pick(QPointF point) const {
    // Takes a point in stage coordinates and gives a pixel of the frame, or nothing when
    // imagePoint finds none for it.
    const std::optional<CameraImagePixel> pixel =
        imagePoint({point.x(), point.y()}, width(), height(), frameSize_.width(), frameSize_.height());
    if (!pixel) {
        return std::nullopt;
    }
    return QPoint(pixel->x, pixel->y);
}

void CameraLiveViewStage::paintEvent(QPaintEvent*) {
    paintCameraPicture(this, 10, picture(), fittedRect(QRectF(rect()), QSizeF(frameSize_)));
}

void CameraLiveViewStage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mouseReleaseEvent(event);
    }
    // A left release that maps to no frame pixel is dropped without calling onPick.
    if (const std::optional<QPoint> pixel = pick(event->position()); pixel) {
        onPick(pixel->x(), pixel->y());
    }
}

int CameraLiveViewStage::shownSize() const {
    // The longer side in physical pixels, rounded up so that it never falls short: 801x600 at a
    // ratio of 1.5 gives 1201.5, hence 1202.
    return static_cast<int>(std::ceil(std::max(width(), height()) * devicePixelRatioF()));
}

void CameraLiveViewStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages these children, so they are placed by hand on every resize, before
    // onResize is called.
    placeChildren();
    onResize();
}

void CameraLiveViewStage::placeChildren() {
    // Must match the stage's full area: the overlay fits the frame to its own rectangle, and a
    // different one would shift the marks off the picture.
    overlay_->setGeometry(rect());
    // The row is as wide as the stage allows; its badges sit at its leading end.
    hud_->setGeometry(12, 12, std::max(0, width() - 24), rec_->sizeHint().height());
    // Keeps a 120x44 histogram 12 from the right and bottom edges; on an 800x600 stage its corner
    // is at 668, 544.
    histogram_->setGeometry(width() - 12 - 120, height() - 12 - 44, 120, 44);
}

} // namespace korvane
