#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Imaging/Bitmap.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraNewestFrame.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/CameraScreen/CameraHUDBadge.h"
#include "UI/DynamicColor.h"

#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace korvane {

class Label;

// Strokes the rule-of-thirds lines across `rect`.
void drawCameraGrid(QPainter& painter, const QRectF& rect);

// What the camera reports beside the picture, drawn over it: the AF frames, the grid and the
// level line, within the area the aspect-fit picture covers. Clicks pass through it.
class CameraOverlayView : public QWidget {
public:
    explicit CameraOverlayView(QWidget* parent = nullptr);

    QSizeF frameSize;
    std::optional<CameraLiveViewInfo> info;
    bool showsGrid = true;

    // The area the frame covers in the view, scaled to fit and centred.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The histogram panel: the colour channels under the luminance, on a dark rounded plate.
class CameraHistogramView : public QWidget {
public:
    explicit CameraHistogramView(QWidget* parent = nullptr);

    std::optional<CameraHistogram> histogram;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The live picture: a rounded black panel with the newest frame of `frames` scaled to fit, the
// overlay, the histogram in the bottom-right corner and a row of status badges in the top-left
// one. A click on the picture hands the frame pixel under it to `onPick`; the bars around the frame
// pick nothing. The frame is taken when the stage paints, so frames that come faster than it paints
// are never drawn; with none (the picture emptied) the frame size stays, so that the overlay and
// the clicks keep their place. What else it shows stays until its owner replaces it.
class CameraLiveViewStage : public QWidget {
public:
    explicit CameraLiveViewStage(std::shared_ptr<CameraNewestFrame> frames, QWidget* parent = nullptr);

    // The longer side of the stage in the screen's pixels: no picture on it needs more.
    int shownSize() const;
    // Told after the stage's size has changed.
    Event<> onResize;
    void showInfo(const std::optional<CameraLiveViewInfo>& info);
    void showStatus(bool recording, bool shutterHeld, const std::optional<CameraRecordable>& recordable);
    void showBattery(const std::optional<std::string>& text);
    // The frame pixel under a point of the stage; none before the first frame and in the bars.
    std::optional<QPoint> pick(QPointF point) const;

    Event<int, int> onPick; // the frame pixel's x and y

    // The newest frame's picture, at the size it was decoded at; null when there is none.
    QImage picture() const;
    QSize frameSize() const { return frameSize_; }
    CameraOverlayView* overlay() const { return overlay_; }
    CameraHistogramView* histogram() const { return histogram_; }
    QWidget* hud() const { return hud_; }
    CameraHUDBadge* rec() const { return rec_; }
    CameraHUDBadge* held() const { return held_; }
    CameraHUDBadge* battery() const { return battery_; }
    CameraHUDBadge* shots() const { return shots_; }
    CameraHUDBadge* movieTime() const { return movieTime_; }
    CameraHUDBadge* level() const { return level_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();
    void frameChanged();

    std::shared_ptr<CameraNewestFrame> frames_;
    QSize frameSize_;
    CameraOverlayView* overlay_;
    CameraHistogramView* histogram_;
    QWidget* hud_;
    CameraHUDBadge* rec_;
    CameraHUDBadge* held_;
    CameraHUDBadge* battery_;
    CameraHUDBadge* shots_;
    CameraHUDBadge* movieTime_;
    CameraHUDBadge* level_;
    Lifetime lifetime_;
};

} // namespace korvane
