#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridRules.h"
#include "KorvaneCore/cache/LRUCache.h"
#include "UI/Font.h"
#include "UI/RecyclingGrid.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class QMenu;

namespace korvane {

// Where tiles get their previews: a cached image at once, else a load whose answer comes later
// on the GUI thread (a null image when it failed). The thumbnail loader of the screen stands
// behind it.
struct LocalTileImages {
    std::function<std::optional<QImage>(const LocalImageSummary&)> cached;
    // A preview that failed before: the tile shows its placeholder and asks no more.
    std::function<bool(const LocalImageSummary&)> failed;
    std::function<void(const LocalImageSummary&, std::function<void(QImage)>)> load;
};

// Pictures cut to a tile's rounded photo area, by the picture and the size in device pixels: a
// reused tile that gets a photo cut before (scrolled back into view, or in another tile) blits
// it instead of scaling and clipping it once more. Bounded by the cuts' bytes.
class LocalTileCuts {
public:
    static constexpr std::size_t costLimit = 64u * 1024u * 1024u;

    // The picture scaled to cover `device` pixels, centred, with corners of `radius` pixels
    // rounded off, for a device pixel ratio of `ratio`.
    QImage cut(const QImage& picture, QSize device, double radius, double ratio);
    std::size_t count() const { return cuts_.size(); }

private:
    // The picture's own cache key names its pixels: another picture of the same photo (a changed
    // file, another orientation) is another key.
    using Key = std::tuple<qint64, int, int>;
    LRUCache<Key, QImage> cuts_{costLimit};
};

// The lines under a tile's photo: the file name in the brand font at 13 points, semibold, and the
// caption (camera, else date) at 12 points, regular, each cut at its tail to the room between the
// tile's edges less 2 points on either side.
struct LocalTileTexts {
    static constexpr int inset = 2;
    static const Font& nameFont();
    static const Font& captionFont();
    // The text as a tile of that width draws it in that font.
    static QString fitted(const std::string& text, const Font& font, int tileWidth);
};

// The photo grid of one folder on the recycling grid: tiles with the photo, its name, its caption
// and badges; a footer that reports paging; keys, clicks and the context menu turned into the
// screen's intents.
class LocalPhotoGridView : public QWidget, private RecyclingGrid::Model {
public:
    explicit LocalPhotoGridView(LocalTileImages images, QWidget* parent = nullptr);
    ~LocalPhotoGridView() override;

    Event<const LocalImageSummary&> onOpen;
    // The photo and whether a second press closes the preview window.
    Event<const LocalImageSummary&, bool> onPreviewWindow;
    Event<const std::vector<LocalImageSummary>&> onAddToUpload;
    Event<const std::vector<LocalImageSummary>&> onShowInFiles;
    Event<> onLoadMore;
    Event<> onSelectionChange;

    void update(std::vector<LocalImageSummary> images, const std::optional<std::string>& folderId,
                int totalCount, bool hasNextPage, bool loadingMore);
    std::vector<LocalImageSummary> selectedImages() const { return model_.selectedImages(); }
    std::optional<LocalImageSummary> currentImage() const { return model_.currentImage(); }
    void select(const std::string& imageId);
    // The photo area of a shown tile on screen, or none.
    std::optional<QRect> screenFrame(const std::string& imageId) const;

    RecyclingGrid* grid() const { return grid_; }
    const LocalGridSelection& model() const { return model_; }
    // The context menu's entries for an item, as the menu would show them (tests read it).
    QMenu* makeContextMenu(int item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int itemCount() const override;
    QString keyOfItem(int item) const override;
    RecyclingGrid::Layout layoutForWidth(int viewportWidth) const override;
    QWidget* makeCell() override;
    void configureCell(QWidget* cell, int item) override;
    void setCellSelected(QWidget* cell, bool selected) override;
    void setCellHighlight(QWidget* cell, RecyclingGrid::Highlight highlight) override;
    void cellRecycled(QWidget* cell) override;
    void itemShown(int item) override;
    void selectionChanged(const std::set<int>& added) override;
    void pressed(int item) override;
    void doubleClicked(int item) override;
    void contextMenuRequested(int item, QPoint global) override;
    bool keyPressed(QKeyEvent* event) override;
    QWidget* footer() override;
    QString accessibleText(int item) const override;
    void updateFooter();
    double windowWidth() const;

    LocalTileImages images_;
    LocalGridSelection model_;
    RecyclingGrid* grid_;
    QWidget* footer_ = nullptr;
    std::map<std::string, std::string> captions_;
    LocalTileCuts cuts_;
};

} // namespace korvane
