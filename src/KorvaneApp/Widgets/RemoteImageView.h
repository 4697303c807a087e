#pragma once

#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/Animation.h"
#include "UI/DynamicColor.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>
#include <memory>
#include <optional>

class QPainter;
class QWindow;

namespace korvane {

// The one view of a picture from the service: at once a placeholder (the blurred BlurHash image
// over the picture's average colour), then the picture in the size bucket the view's size, its
// screen's scale and the picture's aspect ratio need, faded in when it arrives. It loads again
// only for a larger bucket, and never outside a window or at 1 point or less.
class RemoteImageView : public QWidget {
public:
    using Source = RemoteImageSource;

    explicit RemoteImageView(QWidget* parent = nullptr,
                             RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());
    ~RemoteImageView() override;

    const std::optional<Source>& source() const { return loading_->source(); }
    void setSource(std::optional<Source> source);
    const DynamicColor& emptyColor() const { return emptyColor_; }
    void setEmptyColor(DynamicColor color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    // Which corners the radius rounds (all of them unless told); a picture at the top of a
    // rounded card rounds only the top two.
    RoundedCorners roundedCorners() const { return roundedCorners_; }
    void setRoundedCorners(RoundedCorners corners);

    // What the view shows now, for its tests and its containers.
    std::optional<int> loadedSize() const { return loading_->loadedSize(); }
    std::optional<int> loadingSize() const { return loading_->loadingSize(); }
    bool placeholderVisible() const { return placeholderVisible_; }
    bool hasPlaceholderImage() const { return !placeholder_.isNull(); }
    bool hasImage() const { return !image_.isNull(); }
    QSize imagePixelSize() const { return image_.size(); }
    // The picture's frame before its turn, centred in the view, and the turn about its centre.
    QRectF imageLayerBounds() const;
    QTransform imageLayerTransform() const;
    const KeyedAnimations& animations() const { return animations_; }
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What the view shows, the fade's opacity given: the background, the placeholder and the
    // picture, clipped to the rounded corners.
    void paintLayers(QPainter& painter, double opacity) const;
    // Composes the layers into `composed_` at its pixel size, the fade ended.
    void compose(const QSize& pixels, double scale, bool banded);
    void apply(const RemoteImagePipeline::Image& image, bool fromLoad);
    void fadeEnded();
    void followScreen();
    void loadIfNeeded();

    DynamicColor emptyColor_;
    double cornerRadius_ = 0;
    RoundedCorners roundedCorners_ = RoundedCorners::all;
    QImage placeholder_;
    std::shared_ptr<const Bitmap> placeholderBitmap_;
    QImage image_;
    // Every pixel of the picture opaque, whatever its format says.
    bool imageOpaque_ = false;
    RemoteImagePipeline::Image imageBitmap_;
    bool placeholderVisible_ = true;
    KeyedAnimations animations_;
    // The source a running fade belongs to: the placeholder hides at its end only for that one.
    std::optional<Source> fadingSource_;
    // The layers composed at the view's pixel size and copied 1:1 until what they show changes.
    // A picture scaled and clipped to a rounded outline while it paints is drawn span by span,
    // and Qt hands a fill of more than about a hundred spans to its worker threads: for a tile
    // the hand-over costs more than the drawing, on every paint. Composed with whole-image
    // operations instead (the corners' coverage multiplied in from a mask), a tile costs a fill,
    // a copy and a copy again. An opaque picture at the view's own pixels costs less: only the
    // rows of its corners are composed, the rest copied straight from the picture as it paints.
    struct Composed {
        QSize size;
        double scale = 0;
        QRgb background = 0;
        qint64 placeholder = 0;
        qint64 image = 0;
        double cornerRadius = 0;
        RoundedCorners corners = RoundedCorners::all;
        int rotation = 0;
        // Painted 1:1 at full opacity, the picture's own rows may be copied as they are.
        bool banded = false;
        bool operator==(const Composed&) const = default;
    };
    Composed composedKey_;
    QImage composed_;
    // Set when only the rows of the corners are composed (the top ones over the bottom ones): the
    // rows of the picture painted between them.
    QRect composedMiddle_;
    // Rows of the composed image between the corners that are opaque throughout (the
    // background, placeholder or picture covering them), which may be copied rather than blended.
    int composedCorner_ = 0;
    bool composedOpaque_ = false;
    QPointer<QWindow> watchedWindow_;
    QMetaObject::Connection screenWatch_;
    // Last: its loads hand their pictures to the members above, and end before those go.
    std::shared_ptr<RemoteImageLoading> loading_;
};

} // namespace korvane
