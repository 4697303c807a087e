#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "Imaging/Bitmap.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QLabel;

namespace korvane {

class CameraButton;
class CameraMeterView;
class CameraModel;
class CameraService;
class Label;
class Observing;

// The longer side of a grid thumbnail, in pixels.
inline constexpr int cameraThumbnailMaxPixels = 480;
// A card preview's bytes as a grid thumbnail: the first image turned upright and shrunk to at
// most `cameraThumbnailMaxPixels`; none when the bytes are no image. Blocks: run it off the main
// actor.
std::optional<Bitmap> decodeCameraThumbnail(std::string_view bytes);

// The picture of one file filling its tile, or a symbol in its place; a click that starts and
// ends on it opens the file.
class CameraThumbnailView : public QWidget {
public:
    explicit CameraThumbnailView(QWidget* parent = nullptr);

    Event<> onOpen;
    std::string name;

    // Shows no picture: the film symbol for a movie, the broken-photo symbol for a failed photo,
    // nothing otherwise.
    void showPlaceholder(bool movie, bool failed);
    // Keeps the bitmap: the picture drawn refers to its pixels.
    void showPicture(Bitmap bitmap);

    bool hasPicture() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }
    // The symbol shown in place of the picture; none when hidden.
    const std::optional<std::string>& placeholder() const { return placeholder_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Bitmap bitmap_;
    QImage picture_;
    std::optional<std::string> placeholder_;
    bool pressed_ = false;
};

// The ground of one grid cell: rounded, with an accent border while selected.
class CameraTileView : public QWidget {
public:
    explicit CameraTileView(QWidget* parent = nullptr);

    bool selected = false; // set it, then call update()

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* border_;
};

// One file of the album's grid: its thumbnail, a check box with its name at the top left and,
// for a movie, its extension at the bottom right. The thumbnail is asked of the camera in the
// background lane and decoded off the GUI thread; a selection change leaves the picture alone.
class CameraAlbumItem : public QWidget {
public:
    static constexpr int width = 184;
    static constexpr int height = 138;

    explicit CameraAlbumItem(QWidget* parent = nullptr);

    Event<> onOpen;
    Event<> onToggle;

    // Shows `entry` selected or not; a new entry drops the load of the last one and starts its own.
    void configure(const CameraAlbumEntry& entry, bool selected, std::shared_ptr<CameraService> service);
    // Only the selection changes.
    void setSelected(bool selected);
    // Stops the thumbnail load, for a cell taken out of the grid.
    void cancelLoad();

    const std::optional<std::string>& contentId() const { return contentId_; }
    CameraThumbnailView* thumbnail() const { return thumbnail_; }
    CameraTileView* tile() const { return tile_; }
    QCheckBox* check() const { return check_; }
    QWidget* badge() const { return badge_; }
    Label* badgeText() const { return badgeText_; }
    // The thumbnail load is running.
    bool loading() const { return load_ && !load_->isFinished(); }

private:
    CameraTileView* tile_;
    CameraThumbnailView* thumbnail_;
    QCheckBox* check_;
    QWidget* badge_;
    Label* badgeText_;
    std::optional<Task<void>> load_;
    std::optional<std::string> contentId_;
    Lifetime lifetime_;
};

} // namespace korvane
