#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/LibraryScreen/PhotoFilmstripRules.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace korvane {

class RemoteImageView;

// One clickable thumbnail of the filmstrip: 60 × 40 points, the picture 2 points in, a white
// border of 2 points and full opacity while it is the current photo.
class FilmstripThumb : public QWidget {
public:
    FilmstripThumb(const PhotoSummary& photo, RemoteImagePipeline& pipeline, QWidget* parent = nullptr);

    std::int64_t photoID() const { return photoID_; }
    bool isCurrent() const { return isCurrent_; }
    void setCurrent(bool current);
    int borderWidth() const { return isCurrent_ ? 2 : 0; }
    double alpha() const { return isCurrent_ ? 1.0 : 0.55; }
    RemoteImageView* image() const { return image_; }
    // Told on the press itself.
    Event<std::int64_t> onPress;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::int64_t photoID_;
    RemoteImageView* image_;
    bool isCurrent_ = false;
};

// The row of neighbouring photos under the stage, centred, 44 points high; hidden below two
// photos.
class PhotoFilmstripView : public QWidget {
public:
    explicit PhotoFilmstripView(QWidget* parent = nullptr,
                                RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());

    Event<std::int64_t> onPick;

    void setPhotos(const std::vector<PhotoSummary>& photos, std::optional<std::int64_t> currentID);
    const std::vector<FilmstripThumb*>& thumbs() const { return thumbs_; }
    const FilmstripMarks& marks() const { return marks_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitThumbs();

    RemoteImagePipeline& pipeline_;
    QHBoxLayout* stack_;
    std::vector<FilmstripThumb*> thumbs_;
    FilmstripMarks marks_;
    // The strip's hold on the thumbs of now, renewed with them.
    std::unique_ptr<Lifetime> thumbsLifetime_;
};

} // namespace korvane
