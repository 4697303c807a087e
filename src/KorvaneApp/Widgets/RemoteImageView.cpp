#include "KorvaneApp/Widgets/RemoteImageView.h"

#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/ImagePlaceholders.h"
#include "KorvaneCore/cache/LRUCache.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace korvane {

namespace {

constexpr double fadeDuration = 0.18;
// The largest view, in device pixels, whose layers are kept composed: a tile or a card, not a
// picture filling a window.
constexpr qint64 composedLimit = 1024 * 1024;

// Draws the image over the whole rectangle, cropped to keep its proportions (aspect fill).
void drawAspectFill(QPainter& painter, const QImage& image, const QRectF& target) {
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    const double scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    const QRectF from((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
                      shown.width(), shown.height());
    painter.drawImage(target, image, from);
}

// The coverage of the rounded outline of a view of `pixels` at `scale`, as the alpha of white; a
// grid's tiles share a few sizes, so the last few masks are kept.
const QImage& cornerMask(QSize pixels, double scale, double radius, RoundedCorners corners) {
    struct Mask {
        QSize pixels;
        double scale;
        double radius;
        RoundedCorners corners;
        QImage image;
    };
    static std::vector<Mask> masks;
    for (const Mask& mask : masks) {
        if (mask.pixels == pixels && mask.scale == scale && mask.radius == radius &&
            mask.corners == corners) {
            return mask.image;
        }
    }
    if (masks.size() >= 8) {
        masks.erase(masks.begin());
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(
        roundedRectPath(QRectF(0, 0, pixels.width() / scale, pixels.height() / scale), radius, corners),
        Qt::white);
    painter.end();
    return masks.emplace_back(Mask{pixels, scale, radius, corners, std::move(image)}).image;
}

// Whether every pixel is opaque. The pipeline keeps its pictures with an alpha channel, opaque
// or not; an opaque one needs no background under it.
bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return true;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    const int width = image.width();
    const int height = image.height();
    QRgb all = 0xff000000;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            all &= row[x];
        }
    }
    return (all & 0xff000000) == 0xff000000;
}

// Whether every pixel of a picture from the pipeline is opaque, found once a picture: the same
// picture shows again as a view is reused or scrolled back to, and in other views at once. A
// picture is known by its pixels' address while it lives.
bool isOpaque(const RemoteImagePipeline::Image& bitmap, const QImage& image) {
    struct Known {
        std::weak_ptr<const Bitmap> bitmap;
        bool opaque = false;
    };
    static LRUCache<const Bitmap*, Known> known(1024);
    if (const Known* found = known.find(bitmap.get()); found && found->bitmap.lock() == bitmap) {
        return found->opaque;
    }
    const bool opaque = isOpaque(image);
    known.insert(bitmap.get(), Known{bitmap, opaque});
    return opaque;
}

} // namespace

RemoteImageView::RemoteImageView(QWidget* parent, RemoteImagePipeline& pipeline)
    : QWidget(parent)
    , emptyColor_(SystemColor::tertiaryFill())
    , animations_(this) {
    // The loading is the view's own: its loads end with it.
    loading_ = RemoteImageLoading::make(pipeline, [this](const RemoteImagePipeline::Image& image, int,
                                                         bool fromLoad) { apply(image, fromLoad); });
    animations_.onFrame = [this] {
        if (fadingSource_ && !animations_.contains("fade")) {
            fadeEnded();
        }
    };
    // The views around it describe the picture.
    Accessibility::setElement(this, false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

RemoteImageView::~RemoteImageView() = default;

void RemoteImageView::setSource(std::optional<Source> source) {
    if (!loading_->setSource(std::move(source))) {
        return;
    }
    animations_.removeAll();
    // A fade cut short ends now; it hides nothing, because the source it belonged to is gone.
    fadeEnded();
    image_ = QImage();
    imageOpaque_ = false;
    imageBitmap_.reset();
    const auto& now = loading_->source();
    placeholderBitmap_ = now && now->blurhash ? cachedBlurHashImage(*now->blurhash) : nullptr;
    placeholder_ = placeholderBitmap_ ? imageOfBitmap(*placeholderBitmap_) : QImage();
    placeholderVisible_ = true;
    update();
    loadIfNeeded();
}

void RemoteImageView::setEmptyColor(DynamicColor color) {
    emptyColor_ = std::move(color);
    update();
}

void RemoteImageView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void RemoteImageView::setRoundedCorners(RoundedCorners corners) {
    roundedCorners_ = corners;
    update();
}

QColor RemoteImageView::backgroundColor() const {
    const auto& source = loading_->source();
    if (source && source->blurhash) {
        if (auto average = cachedAverageColor(*source->blurhash)) {
            return QColor(average->red, average->green, average->blue);
        }
    }
    return emptyColor_.resolve(this);
}

QRectF RemoteImageView::imageLayerBounds() const {
    const int rotation = source() ? source()->rotation : 0;
    QSizeF size(width(), height());
    if (RemoteImageLoading::swapsSides(rotation)) {
        size.transpose();
    }
    return QRectF(QPointF(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2), size);
}

QTransform RemoteImageView::imageLayerTransform() const {
    const int rotation = source() ? source()->rotation : 0;
    // Clockwise on screen, about the centre of the view.
    QTransform transform;
    transform.translate(width() / 2.0, height() / 2.0);
    transform.rotate(rotation);
    transform.translate(-width() / 2.0, -height() / 2.0);
    return transform;
}

void RemoteImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double scale = devicePixelRatioF();
    const QSize pixels(qRound(width() * scale), qRound(height() * scale));
    // A fade changes the picture on every frame, and a view the size of a screen would hold a
    // second screenful: those paint their layers directly.
    if (animations_.contains("fade") || pixels.isEmpty() ||
        qint64(pixels.width()) * pixels.height() > composedLimit) {
        paintLayers(painter, animations_.presentation("fade", 1.0));
        return;
    }
    const Composed key{.size = pixels,
                       .scale = scale,
                       .background = backgroundColor().rgba(),
                       .placeholder = placeholderVisible_ ? placeholder_.cacheKey() : 0,
                       .image = image_.cacheKey(),
                       .cornerRadius = cornerRadius_,
                       .corners = roundedCorners_,
                       .rotation = source() ? source()->rotation : 0,
                       .banded = painter.opacity() >= 1 &&
                                 painter.deviceTransform().type() <= QTransform::TxTranslate};
    if (composed_.isNull() || !(key == composedKey_)) {
        compose(pixels, scale, key.banded);
        composedKey_ = key;
    }
    // Copied, not blended, where the composed rows are opaque: only the corners need blending.
    const int side = composedCorner_;
    if (!composedMiddle_.isNull()) {
        const int middle = composedMiddle_.height();
        painter.drawImage(QPointF(0, 0), composed_, QRectF(0, 0, pixels.width(), side));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, side), image_, composedMiddle_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(0, side + middle), composed_, QRectF(0, side, pixels.width(), side));
        return;
    }
    if (composedOpaque_ && key.banded && side > 0 && pixels.height() > 2 * side) {
        const int middle = pixels.height() - 2 * side;
        painter.drawImage(QPointF(0, 0), composed_, QRectF(0, 0, pixels.width(), side));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, side), composed_, QRectF(0, side, pixels.width(), middle));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(0, side + middle), composed_,
                          QRectF(0, side + middle, pixels.width(), side));
        return;
    }
    painter.drawImage(QPointF(0, 0), composed_);
}

// Whole on purpose: the three ways of composing (corner bands only, the opaque picture copied, all
// painted) share the one crop and corner pass worked out at its head, and it runs per frame drawn.
void RemoteImageView::compose(const QSize& pixels, double scale, bool banded) {
    const int rotation = source() ? source()->rotation : 0;
    composedMiddle_ = QRect();
    // Aspect fill: the middle of the picture in the view's proportions, scaled to its pixels. The
    // whole source pixels about that part are scaled and placed so that it lands on the view's
    // edges.
    QRectF from;
    QRect whole;
    double factor = 1;
    if (!image_.isNull() && rotation == 0) {
        factor = std::max(double(pixels.width()) / image_.width(), double(pixels.height()) / image_.height());
        const QSizeF shown(pixels.width() / factor, pixels.height() / factor);
        from = QRectF((image_.width() - shown.width()) / 2, (image_.height() - shown.height()) / 2,
                      shown.width(), shown.height());
        whole = from.toAlignedRect() & image_.rect();
        // Unscaled, the view shows the pixels nearest its part of the picture: a crop.
        const QRect crop(QPoint(int(std::lround(from.x())), int(std::lround(from.y()))), pixels);
        if (std::abs(factor - 1) < 1e-9 && (crop & image_.rect()) == crop) {
            whole = crop;
        }
    }
    const int side =
        cornerRadius_ > 0
            ? std::min({int(std::ceil(cornerRadius_ * scale)) + 1, pixels.width(), pixels.height()})
            : 0;
    // Each pixel of a row of the composed image times the outline's coverage at a row of the view.
    const auto applyCorners = [&](int row, int maskRow) {
        const QImage& mask = cornerMask(pixels, scale, cornerRadius_, roundedCorners_);
        auto* pixel = reinterpret_cast<QRgb*>(composed_.scanLine(row));
        const auto* coverage = reinterpret_cast<const QRgb*>(mask.constScanLine(maskRow));
        for (const int x0 : {0, pixels.width() - side}) {
            for (int x = x0; x < x0 + side; ++x) {
                const int a = qAlpha(coverage[x]);
                if (a == 255) {
                    continue;
                }
                const QRgb p = pixel[x];
                pixel[x] =
                    qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, qAlpha(p) * a / 255);
            }
        }
    };
    if (!whole.isNull() && whole.size() == pixels && imageOpaque_ && banded && side > 0 &&
        pixels.height() > 2 * side && image_.format() == QImage::Format_ARGB32_Premultiplied) {
        // An opaque picture of the view's pixels, painted 1:1: the rows between the corners are
        // copied from the picture itself as it paints, and only the rows of the corners are
        // composed, the top ones over the bottom ones.
        if (composed_.size() != QSize(pixels.width(), 2 * side) ||
            composed_.format() != QImage::Format_ARGB32_Premultiplied) {
            composed_ = QImage(pixels.width(), 2 * side, QImage::Format_ARGB32_Premultiplied);
        }
        composed_.setDevicePixelRatio(1);
        const auto bytes = std::size_t(pixels.width()) * sizeof(QRgb);
        for (int y = 0; y < side; ++y) {
            std::memcpy(composed_.scanLine(y), image_.constScanLine(whole.y() + y) + whole.x() * 4, bytes);
            std::memcpy(composed_.scanLine(side + y),
                        image_.constScanLine(whole.bottom() - side + 1 + y) + whole.x() * 4, bytes);
            applyCorners(y, y);
            applyCorners(side + y, pixels.height() - side + y);
        }
        composedMiddle_ = QRect(whole.x(), whole.y() + side, pixels.width(), pixels.height() - 2 * side);
        composedCorner_ = side;
        composedOpaque_ = true;
        composed_.setDevicePixelRatio(scale);
        return;
    }
    if (!whole.isNull() && whole.size() == pixels && imageOpaque_) {
        // An opaque picture of the view's pixels hides everything under it: it is all there is. A
        // picture in the composed format is copied: the composed image must never share the
        // pipeline's pixels, which may go before it does.
        composed_ = image_.format() == QImage::Format_ARGB32_Premultiplied
                        ? image_.copy(whole)
                        : (whole == image_.rect() ? image_ : image_.copy(whole))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        composedOpaque_ = true;
    } else {
        if (composed_.size() != pixels || composed_.format() != QImage::Format_ARGB32_Premultiplied) {
            composed_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        // Drawn in pixels; the scale is the image's again once it is composed.
        composed_.setDevicePixelRatio(1);
        const QColor background = backgroundColor();
        composed_.fill(background);
        composedOpaque_ = background.alpha() == 255;
        QPainter painter(&composed_);
        if (placeholderVisible_ && !placeholder_.isNull()) {
            composedOpaque_ = composedOpaque_ || !placeholder_.hasAlphaChannel();
            painter.drawImage(QPoint(0, 0),
                              placeholder_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        if (!image_.isNull() && rotation != 0) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(scale, scale);
            painter.setTransform(imageLayerTransform(), true);
            drawAspectFill(painter, image_, imageLayerBounds());
        } else if (whole.size() == pixels) {
            painter.drawImage(QPoint(0, 0), image_, whole);
        } else if (!whole.isNull()) {
            const QSize size(int(std::lround(whole.width() * factor)),
                             int(std::lround(whole.height() * factor)));
            const QPoint at(int(std::lround((whole.x() - from.x()) * factor)),
                            int(std::lround((whole.y() - from.y()) * factor)));
            painter.drawImage(
                at, image_.copy(whole).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    composedCorner_ = side;
    for (const int y0 : {0, pixels.height() - side}) {
        for (int y = y0; y < y0 + side; ++y) {
            applyCorners(y, y);
        }
    }
    composed_.setDevicePixelRatio(scale);
}

void RemoteImageView::paintLayers(QPainter& painter, double opacity) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (cornerRadius_ > 0) {
        painter.setClipPath(roundedRectPath(bounds, cornerRadius_, roundedCorners_));
    }
    painter.fillRect(bounds, backgroundColor());
    if (placeholderVisible_ && !placeholder_.isNull()) {
        painter.drawImage(bounds, placeholder_); // stretched, smoothly
    }
    if (!image_.isNull()) {
        painter.save();
        painter.setOpacity(opacity);
        painter.setTransform(imageLayerTransform(), true);
        drawAspectFill(painter, image_, imageLayerBounds());
        painter.restore();
    }
}

void RemoteImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    loadIfNeeded();
}

void RemoteImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followScreen();
    loadIfNeeded();
}

bool RemoteImageView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::WindowChangeInternal:
    case QEvent::ScreenChangeInternal:
        followScreen();
        loadIfNeeded();
        break;
    default:
        if (Appearance::affects(event)) {
            update();
        }
        break;
    }
    return handled;
}

void RemoteImageView::followScreen() {
    QWindow* window = this->window() ? this->window()->windowHandle() : nullptr;
    if (window == watchedWindow_) {
        return;
    }
    QObject::disconnect(screenWatch_);
    watchedWindow_ = window;
    if (window) {
        screenWatch_ = QObject::connect(window, &QWindow::screenChanged, this, [this] { loadIfNeeded(); });
    }
}

void RemoteImageView::loadIfNeeded() {
    RemoteImageViewport viewport;
    viewport.inWindow = isInWindow(this) && isVisible();
    viewport.width = width();
    viewport.height = height();
    // The window's scale; without one the main screen's; without either 2. Some platforms tell
    // a window of its new screen before they rescale it: the larger of the two is never too few
    // pixels.
    if (QWindow* window = this->window() ? this->window()->windowHandle() : nullptr) {
        viewport.scale = window->devicePixelRatio();
        if (QScreen* screen = window->screen()) {
            viewport.scale = std::max(viewport.scale, screen->devicePixelRatio());
        }
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        viewport.scale = screen->devicePixelRatio();
    }
    loading_->loadIfNeeded(viewport);
}

void RemoteImageView::apply(const RemoteImagePipeline::Image& image, bool fromLoad) {
    const bool fades = fromLoad && image_.isNull() && !AccessibilitySettings::reduceMotion();
    imageBitmap_ = image;
    image_ = imageOfBitmap(*imageBitmap_);
    imageOpaque_ = isOpaque(imageBitmap_, image_);
    if (fades) {
        fadingSource_ = source();
        Animation fade;
        fade.keyPath = "opacity";
        fade.from = {0};
        fade.to = {1};
        fade.duration = fadeDuration;
        fade.curve = TimingCurve::easeOut();
        animations_.add("fade", fade);
    } else {
        placeholderVisible_ = false;
    }
    update();
}

void RemoteImageView::fadeEnded() {
    if (!fadingSource_) {
        return;
    }
    const bool same = *fadingSource_ == source();
    fadingSource_.reset();
    if (same) {
        placeholderVisible_ = false;
        update();
    }
}

} // namespace korvane
