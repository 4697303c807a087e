#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/LibraryScreen/PhotoStageRules.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "UI/Animation.h"

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

// The stage's document: the BlurHash placeholder spanning the box and the picture fitted into it,
// both turned by the photo's rotation. A picture replaces the one showing only when it is not
// worse (see stagePictureReplaces).
class StagePictureView : public QWidget {
public:
    explicit StagePictureView(QWidget* parent = nullptr);

    // The document point of a double-click.
    Event<QPointF> onDoubleClick;

    void reset(const std::optional<std::string>& blurhash, int rotation);
    // Whether the picture was taken.
    bool present(RemoteImagePipeline::Image picture, int rotation, StagePictureQuality quality);

    StagePictureQuality quality() const { return quality_; }
    std::optional<std::pair<int, int>> pictureSize() const { return pictureSize_; }
    int rotation() const { return rotation_; }
    bool placeholderVisible() const { return placeholderVisible_; }
    bool hasPlaceholderImage() const { return !placeholder_.isNull(); }
    StagePictureFit fit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    StagePictureQuality quality_ = StagePictureQuality::none;
    std::optional<std::pair<int, int>> pictureSize_;
    int rotation_ = 0;
    bool placeholderVisible_ = true;
    QImage placeholder_;
    std::shared_ptr<const Bitmap> placeholderBitmap_;
    QImage image_;
    RemoteImagePipeline::Image imageBitmap_;
};

// The zoomable picture area of the viewer: a 768-pixel preview first, then a full-size picture of
// the pixel size the visible area needs at the current zoom, requested again only when more is
// needed. Zooms 1× to 6× with a pinch, with the wheel (Ctrl or Alt held) and with a double-click;
// pans a zoomed picture with the wheel. GUI thread only.
class PhotoStageView : public QWidget {
public:
    static constexpr int previewSize = 768;

    explicit PhotoStageView(QWidget* parent = nullptr,
                            RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());

    void show(const PhotoSummary& photo);

    double magnification() const { return magnification_; }
    // Sets the zoom about a point of the visible area (its centre when none), animated when asked
    // and motion is allowed.
    void setMagnification(double magnification, std::optional<QPointF> at = std::nullopt,
                          bool animated = false);
    void toggleZoom(QPointF documentPoint);
    static constexpr double zoomDuration = 0.2;
    bool zooming() const { return zoom_.contains("magnification"); }
    QPointF origin() const { return origin_; }

    std::optional<std::int64_t> photoID() const { return photoID_; }
    std::optional<int> loadedFullSize() const { return requests_.loaded(); }
    StagePictureView* picture() const { return picture_; }
    // The window's device pixel ratio; tests set one of their own.
    void setScaleOverride(std::optional<double> scale) { scaleOverride_ = scale; }

    void ensureFullImage();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One step of a pinch: the magnification times `factor`, about a point of the visible area.
    void pinch(double factor, QPointF at);
    void placePicture();
    void applyMagnification(double magnification, QPointF at);
    void zoomFrame();
    Async<void> loadPreview(std::string url, int rotation, std::int64_t id);
    Async<void> loadFull(std::string url, int rotation, std::int64_t id, int size);

    RemoteImagePipeline& pipeline_;
    StagePictureView* picture_;
    std::optional<std::int64_t> photoID_;
    std::optional<Task<void>> fullTask_;
    std::optional<Task<void>> previewTask_;
    std::optional<ImageSource> fullSource_;
    StageFullSizeRequests requests_;
    double magnification_ = 1.0;
    QPointF origin_;
    std::optional<double> scaleOverride_;
    KeyedAnimations zoom_{this};
    // Where the running zoom is centred and where it ends; none while none runs.
    QPointF zoomPoint_;
    std::optional<double> zoomTarget_;
    Lifetime lifetime_;
};

} // namespace korvane
