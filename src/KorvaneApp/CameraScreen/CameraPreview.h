#pragma once

#include "Concurrency/Event.h"
#include "Imaging/Bitmap.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class CameraHUDBadge;
class SpinnerView;

// The first picture of the bytes, turned upright and shrunk so that its longer side is at most
// `maxPixelSize`; none when the bytes hold no picture. Blocks: run it on a worker.
std::optional<Bitmap> decodeCameraPicture(std::string_view bytes, int maxPixelSize);

// The large dark picture of the camera's photo page: loading (a spinner), a picture fitted on
// black with a "Movie" badge for movies, or a message that the camera sent none. A click inside
// it, or an accessibility press, asks its owner to open the preview while `canOpen` holds.
// Its owner sets its size. GUI thread only.
class CameraLargePictureView : public QWidget {
public:
    explicit CameraLargePictureView(QWidget* parent = nullptr);
    ~CameraLargePictureView() override;

    Event<> onOpen;
    bool canOpen = false;
    // The owner's size: the height follows the width at this share, never below the minimum.
    double minimumPictureHeight = 0;
    double heightShare = 0;

    void showLoading();
    void showPicture(Bitmap picture, bool movie);
    void showUnavailable();

    // What it shows now: the picture (null while none), the spinner, the message and the badge.
    const QImage& image() const { return image_; }
    SpinnerView* spinner() const { return spinner_; }
    QWidget* unavailable() const { return unavailable_; }
    CameraHUDBadge* movieBadge() const { return movieBadge_; }
    // Where the picture is drawn: fitted into the bounds, centred; empty without a picture.
    QRectF pictureRect() const;

    bool hasHeightForWidth() const override { return heightShare > 0; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The accessibility press: opens when it may; answers whether it may.
    bool performPress();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSubviews();

    std::shared_ptr<const Bitmap> bitmap_; // the pixels `image_` refers to
    QImage image_;
    SpinnerView* spinner_;
    QWidget* unavailable_;
    CameraHUDBadge* movieBadge_;
};

// What the preview window shows of a camera photo: the preview file and its title.
struct CameraPreviewItem {
    std::string url;
    std::string title;

    bool operator==(const CameraPreviewItem&) const = default;
};

// Stores a preview's bytes as a new private file in the camera's folder of the application's
// preview folder, sweeping what earlier runs left there at the first preview of this run, and
// answers its path.
std::string writeCameraPreviewFile(std::string_view bytes);

} // namespace korvane
