#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/LibraryScreen/MediaGridItems.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/VideosScreen/VideosGridRules.h"
#include "UI/RecyclingGrid.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QMenu;

namespace korvane {

class AppControlling;
class LibraryCollectionView;
class RemoteImagePipeline;
class UploadingVideosChip;
class VideoCardView;
class VideosFooterView;
class VideosMessageItem;
struct UploadQueueState;

// The videos screen's grid: the cloud videos as cards, three rows of placeholders while the first
// page loads, the empty and failure messages, the "Load more" footer and, above the grid, the chip
// that counts the videos being uploaded. The grid's selection follows the model's selected id, so
// a video whose record changed keeps it. Opening, asking the assistant and deleting are the
// screen's, through the closures. Everything comes from the shared model; the grid fetches
// nothing but what its buttons ask for. GUI thread only.
class VideosGridController : public QWidget, private RecyclingGrid::Model {
public:
    // The transfer model's queue state, read inside the chip's observation (none: no uploads).
    using UploadsState = std::function<const UploadQueueState*()>;
    // How long the cards that stay take to slide to their places when a video goes away.
    static constexpr double removalSlideDuration = 0.25;

    VideosGridController(AppControlling& app, UploadsState uploads, std::shared_ptr<VideosModel> model,
                         RemoteImagePipeline* pipeline = nullptr, QWidget* parent = nullptr);
    ~VideosGridController() override;

    Event<std::int64_t> onPlay;
    Event<std::int64_t> onAskTobrin;
    Event<const VideoSummary&> onDelete;

    // The grid the screen gives the focus to.
    LibraryCollectionView* collectionView() const { return grid_; }
    // Scrolls the video's card into view at the nearer edge; nothing when it is not in the grid.
    void scrollTo(std::int64_t videoID);

    // The context menu's and the buttons' actions.
    void playSelected();
    void askTobrinSelected();
    void deleteSelected();
    void tryAgain();
    void loadMore();
    // "Play", "Ask Tobrin", "Delete…" for a selected loaded video; none otherwise. The caller owns it.
    QMenu* contextMenu();

    const std::optional<VideosScreenState>& state() const { return state_; }
    const VideosGridSnapshot& snapshot() const { return items_.snapshot(); }
    int columns() const { return columns_; }
    VideosFooterView* footerView() const { return footer_; }
    UploadingVideosChip* chip() const { return chip_; }
    int chipBarHeight() const { return chipHeight_; }
    // The grid item of a video, or -1; its card while in view, or none.
    int itemOf(std::int64_t id) const;
    VideoCardView* cardOf(std::int64_t id) const;
    // The message cell while the grid shows it.
    VideosMessageItem* messageItem() const;
    // How many times the grid's items were rebuilt.
    int snapshotsApplied() const { return snapshotsApplied_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int itemCount() const override { return items_.count(); }
    QString keyOfItem(int item) const override;
    RecyclingGrid::Layout layoutForWidth(int viewportWidth) const override;
    QWidget* makeCell() override;
    void configureCell(QWidget* cell, int item) override;
    void setCellSelected(QWidget* cell, bool selected) override;
    void cellRecycled(QWidget* cell) override;
    void selectionChanged(const std::set<int>& added) override;
    QWidget* footer() override;
    QString accessibleText(int item) const override;

    void applyState();
    void applyContent(bool animated);
    void syncSelection();
    void updateChip();
    void openUploads();
    void place();

    AppControlling& app_;
    UploadsState uploads_;
    std::shared_ptr<VideosModel> model_;
    RemoteImagePipeline* pipeline_;
    QWidget* chipBar_;
    UploadingVideosChip* chip_;
    LibraryCollectionView* grid_;
    VideosFooterView* footer_;
    std::optional<VideosScreenState> state_;
    MediaGridItems<VideosGridSnapshot> items_;
    std::unordered_map<std::int64_t, int> itemsByID_;
    mutable int columns_ = videosInitialColumns;
    std::optional<std::optional<std::string>> chipLabel_;
    int chipHeight_ = 0;
    bool applyingSelection_ = false;
    bool laidOut_ = false;
    int snapshotsApplied_ = 0;
    Lifetime lifetime_;
};

} // namespace korvane
