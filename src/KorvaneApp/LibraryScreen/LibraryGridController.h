#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/Library/PhotoIdIndex.h"
#include "KorvaneApp/LibraryScreen/LibraryGridRules.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionBar.h"
#include "KorvaneApp/LibraryScreen/MediaGridItems.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "UI/RecyclingGrid.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace korvane {

class Clock;
class LibraryCollectionView;
class LibraryDatePill;
class LibraryFilterBar;
class LibraryFooterView;
class LibraryTileView;
class RemoteImagePipeline;

// The photo grid of the cloud library: the filter bar over a grid of the photos by day, the
// floating day pill and the selection bar. It shows the model's screen state (placeholders while
// the first page loads, the empty, no-match and failure messages, the paging footer), keeps the
// grid's selection and the model's in step, and asks for the next page as the user scrolls.
// What opening a photo and the context menu mean is the screen's. GUI thread only.
class LibraryGridController : public QWidget, private RecyclingGrid::Model {
public:
    LibraryGridController(std::shared_ptr<LibraryModel> model, LibrarySelectionBar::Actions selectionActions,
                          Clock& clock, RemoteImagePipeline& pipeline, QWidget* parent = nullptr);
    ~LibraryGridController() override;

    Event<std::int64_t> onOpen;
    std::function<QMenu*()> contextMenu;

    // Selects the photo alone and scrolls it into view; nothing when it is not in the grid.
    void revealPhoto(std::int64_t id);

    LibraryFilterBar* filterBar() const { return filterBar_; }
    LibrarySelectionBar* selectionBar() const { return selectionBar_; }
    LibraryCollectionView* collectionView() const { return grid_; }
    LibraryDatePill* pill() const { return pill_; }
    LibraryFooterView* footerView() const { return footer_; }
    const std::optional<LibraryScreenState>& state() const { return state_; }
    const LibraryGridSnapshot& snapshot() const { return items_.snapshot(); }
    int columns() const { return columns_; }
    // How many times the grid's items were rebuilt.
    int snapshotsApplied() const { return snapshotsApplied_; }
    // The tile of a photo in view, or none.
    LibraryTileView* tileOf(std::int64_t id) const;
    // The grid item of a photo, or -1.
    int itemOf(std::int64_t id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A child's size changed (the selection bar's text): the floating pieces are placed again.
    bool event(QEvent* event) override;

private:
    int itemCount() const override { return items_.count(); }
    QString keyOfItem(int item) const override;
    RecyclingGrid::Layout layoutForWidth(int viewportWidth) const override;
    QWidget* makeCell() override;
    void configureCell(QWidget* cell, int item) override;
    void setCellSelected(QWidget* cell, bool selected) override;
    void setCellHighlight(QWidget* cell, RecyclingGrid::Highlight highlight) override;
    void cellRecycled(QWidget* cell) override;
    void selectionChanged(const std::set<int>& added) override;
    bool pressTaken(int item, QPoint viewportPoint) override;
    QWidget* footer() override;
    QString accessibleText(int item) const override;
    QWidget* makeSectionHeader() override;
    void configureSectionHeader(QWidget* header, int section) override;

    void applyState();
    void applyContent();
    void applySelection();
    void pushSelection();
    void syncSelection();
    void updateForScroll();
    void place();

    std::shared_ptr<LibraryModel> model_;
    LibrarySelectionBar::Actions selectionActions_;
    Clock& clock_;
    RemoteImagePipeline& pipeline_;
    LibraryCollectionView* grid_;
    LibraryFooterView* footer_;
    LibraryFilterBar* filterBar_;
    LibraryDatePill* pill_;
    LibrarySelectionBar* selectionBar_;
    std::optional<LibraryScreenState> state_;
    MediaGridItems<LibraryGridSnapshot> items_;
    // Each day's detail line under its heading, made when its header first shows for the
    // snapshot: a header is configured every time it scrolls into view.
    std::vector<std::optional<std::string>> dayDetails_;
    PhotoIdIndex itemsByID_;
    mutable int columns_ = 4;
    LibraryTileSize tileSize_ = LibraryTileSize::medium;
    int bottomInset_ = 0;
    bool applyingSelection_ = false;
    int snapshotsApplied_ = 0;
    Lifetime lifetime_;
};

} // namespace korvane
