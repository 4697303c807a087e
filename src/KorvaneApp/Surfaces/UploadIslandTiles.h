#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneUploadText/UploadIslandModel.h"
#include "UI/Image.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace korvane {

class ImageView;

// One counter of the island's details: the caption above, the number (grouped the way the upload
// texts are, 12,345) and, when highlighted, a small warning dot beside it.
class UploadIslandStatView : public QWidget {
public:
    explicit UploadIslandStatView(const std::string& caption, QWidget* parent = nullptr);

    void setValue(int value, bool highlighted);
    // The room the caption and the number need in the fonts in use: as wide as the wider of the
    // two (the number with its dot), as tall as both lines.
    QSizeF neededSize() const;

    QLabel& valueLabel() const { return *value_; }
    QLabel& captionLabel() const { return *caption_; }
    bool dotShown() const { return dotShown_; }
    QRectF dotRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    QLabel* value_;
    QLabel* caption_;
    // The caption as given; the label shows it cut to the tile's width with an ellipsis.
    QString captionText_;
    bool dotShown_ = false;
};

// A 38-point tile for one file being sent: a film or photo symbol until the file's thumbnail
// arrives through the loader, then the thumbnail filling the rounded tile. An answer that comes
// after the tile is gone is dropped.
class UploadIslandThumbnailView : public QWidget {
public:
    // The loader is told whether the tile is still there, so that the thumbnail of a file that
    // was sent before its turn came is never made.
    using Loader =
        std::function<Async<std::optional<Image>>(UploadIslandModel::Item, std::function<bool()> wanted)>;

    UploadIslandThumbnailView(const UploadIslandModel::Item& item, const Loader& loader,
                              QWidget* parent = nullptr);
    ~UploadIslandThumbnailView() override;

    const std::string& itemID() const { return itemID_; }
    const std::string& status() const { return status_; }
    void setStatus(std::string status) { status_ = std::move(status); }
    // The tooltip and the accessible name, both the item's line.
    void setLabel(const std::string& label);
    bool loaded() const { return loaded_; }
    ImageView& imageView() const { return *image_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    std::string itemID_;
    std::string status_;
    ImageView* image_;
    bool loaded_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
