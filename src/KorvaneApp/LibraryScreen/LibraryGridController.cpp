/*
 * Turns the library model's state into a sectioned, recycled grid and carries selection both ways
 * between them. applyState compares a fresh state with state_ and calls applyContent only when the
 * content differs; that rebuilds items_, itemsByID_ and dayDetails_ together, since all three are
 * indexed by the same snapshot. The grid calls back through the RecyclingGrid::Model overrides
 * with flat item numbers, which hold only until the next snapshot, so anything lasting is kept by
 * photo id. Scrolling, resizing and new content end in updateForScroll, which sets the day pill
 * and asks for more photos.
 */
#include "KorvaneApp/LibraryScreen/LibraryGridController.h"

#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryFilterBar.h"
#include "KorvaneApp/LibraryScreen/LibraryGridViews.h"
#include "KorvaneApp/LibraryScreen/MediaGridCell.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <chrono>
#include <cmath>
#include <set>

namespace korvane {

namespace {

// What the grid places: a photo tile, a placeholder or the message.
class LibraryGridCell final : public MediaGridCell {
public:
    explicit LibraryGridCell(RemoteImagePipeline& pipeline, QWidget* parent = nullptr)
        : MediaGridCell(parent)
        , pipeline_(pipeline) {}

    // Null until the cell first shows a photo. It can also be set but hidden while the cell shows
    // a placeholder or the message, so callers that act on a visible tile test isHidden() too.
    LibraryTileView* tile() const { return tile_; }
    LibraryTileView* showTile() {
        return show(tile_, [this] { return new LibraryTileView(pipeline_, this); });
    }
    void showMessage(QWidget* message) { replace(message_, message); }

private:
    RemoteImagePipeline& pipeline_;
    LibraryTileView* tile_ = nullptr;
    // A QPointer, so it turns null by itself if the message widget is destroyed elsewhere.
    QPointer<QWidget> message_;
};

Text::Locale userLocale() {
    return Text::Locale::current();
}

} // namespace

// The initialisers use model_ and selectionActions_ rather than the parameters, which have been
// moved from by then. This relies on both members being declared before the widgets. The footer is
// created without a parent, so it is deleted explicitly in the teardown below.
LibraryGridController::LibraryGridController(std::shared_ptr<LibraryModel> model,
                                             LibrarySelectionBar::Actions selectionActions, Clock& clock,
                                             RemoteImagePipeline& pipeline, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , selectionActions_(std::move(selectionActions))
    , clock_(clock)
    , pipeline_(pipeline)
    , grid_(new LibraryCollectionView(this))
    , footer_(new LibraryFooterView())
    , filterBar_(new LibraryFilterBar(model_, this))
    , pill_(new LibraryDatePill(this))
    , selectionBar_(new LibrarySelectionBar(selectionActions_, clock_, this)) {
    grid_->setAccessibleName("Photos");
    grid_->setDragSelects(true);
    selectionBar_->hide();
    // Opens the last id of the model's selection, not of the grid's, so the grid's selection must
    // have reached the model through pushSelection before this fires.
    grid_->onOpen.subscribe(lifetime_, [this] {
        if (!model_->selection().ids.empty()) {
            onOpen(model_->selection().ids.back());
        }
    });
    // Placeholders and the message are items as well, so only a photo item opens anything. An item
    // number outside the current snapshot is ignored.
    grid_->onOpenItem.subscribe(lifetime_, [this](int item) {
        if (!items_.contains(item)) {
            return;
        }
        const LibraryGridItem& at = items_.at(item);
        if (at.kind == LibraryGridItem::Kind::photo) {
            onOpen(at.photo->id);
        }
    });
    grid_->onEscape.subscribe(lifetime_, [this] { model_->clearSelection(); });
    // contextMenu is looked up at each request, so the screen may set or replace it after
    // construction; while it is unset there is no menu.
    grid_->onContextMenu = [this]() -> QMenu* { return contextMenu ? contextMenu() : nullptr; };
    QObject::connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     [this] { updateForScroll(); });
    grid_->setModel(this);
    filterBar_->raise();
    pill_->raise();
    selectionBar_->raise();

    lifetime_.own(std::make_unique<Observing>([this] { applyState(); }));
    lifetime_.own(std::make_unique<Observing>([this] { filterBar_->refresh(); }));
    lifetime_.own(std::make_unique<Observing>([this] { applySelection(); }));
    // tileSize_ is the size the grid was last laid out for. layoutForWidth reads it, so it has to
    // be updated before the layout is invalidated.
    lifetime_.own(std::make_unique<Observing>([this] {
        if (model_->tileSize() == tileSize_) {
            return;
        }
        tileSize_ = model_->tileSize();
        grid_->invalidateLayout();
        updateForScroll();
    }));
    // The grid, a child, goes after the controller's own parts: from then on it asks it nothing,
    // and the footer it may still place goes with the controller.
    lifetime_.add([this] {
        grid_->setModel(nullptr);
        delete footer_;
    });
}

// lifetime_ is the last member declared and so the first destroyed: what it holds goes while
// grid_, footer_ and items_ are still usable, and before QWidget deletes the child widgets.
LibraryGridController::~LibraryGridController() = default;

int LibraryGridController::itemOf(std::int64_t id) const {
    return itemsByID_.find(id);
}

// None when the photo is not in the snapshot, when its item has no cell at the moment, or when the
// cell has not shown a tile yet.
LibraryTileView* LibraryGridController::tileOf(std::int64_t id) const {
    const int item = itemOf(id);
    auto* cell = item < 0 ? nullptr : static_cast<LibraryGridCell*>(grid_->cellOfItem(item));
    return cell ? cell->tile() : nullptr;
}

// Does nothing when the new state equals the current one. Otherwise the old state is kept in a
// local until the end: applyContent still reads the old photos through the pointers in items_
// before it replaces them, and the announcements compare old with new.
void LibraryGridController::applyState() {
    LibraryScreenState next =
        model_->state(std::chrono::system_clock::now(), Text::TimeZone::current(), userLocale());
    if (state_ && *state_ == next) {
        return;
    }
    std::optional<LibraryScreenState> old = std::move(state_);
    state_ = std::move(next);
    const bool contentChanged = !old || old->content != state_->content;
    // The snapshot's photos are held by the content it was made of: an equal content keeps
    // that one (both stay whole for the comparisons below).
    if (!contentChanged) {
        // items_ holds raw pointers into the photos of the content it was built from. If only the
        // footer changed, dropping the old content for its equal twin would leave those pointers
        // dangling, as items_ is not rebuilt in that case.
        std::swap(state_->content, old->content);
    }
    if (!old || old->footer != state_->footer) {
        footer_->configure(state_->footer, [this] { (void)model_->query()->fetchNextPage(); });
        // Announced only when one footer follows another; a footer that appears for the first time
        // or goes away is silent.
        if (old && old->footer && state_->footer) {
            postAccessibilityAnnouncement(footerText(userLocale(), *state_->footer), false);
        }
    }
    if (contentChanged) {
        applyContent();
    }
    if (const auto* failed = std::get_if<LibraryScreenState::Failed>(&state_->content)) {
        const auto* before = old ? std::get_if<LibraryScreenState::Failed>(&old->content) : nullptr;
        // A failure is announced when it is new or its message differs, so a footer change during
        // the same failure does not repeat it.
        if (!before || before->message != failed->message) {
            postAccessibilityAnnouncement("Couldn't load the library. " + failed->message, true);
        }
    }
}

// The order matters: the photos on show are copied while items_ still describes the old snapshot,
// then the snapshot and the id index are replaced, then the grid reloads, and only then is the
// selection mapped to the new item numbers.
void LibraryGridController::applyContent() {
    // Only cells in view keep their content across a reload, so only the photos they show need
    // comparing: a photo whose summary changed in any field is configured anew. The message
    // always is, its text follows the state.
    std::vector<PhotoSummary> shown;
    for (const auto& [item, cell] : grid_->liveCells()) {
        if (items_.contains(item) && items_.at(item).kind == LibraryGridItem::Kind::photo) {
            shown.push_back(*items_.at(item).photo);
        }
    }
    // columns_ is what the last layout chose, or 4 before any layout; here it decides only how
    // many placeholders a loading state gets.
    LibraryGridSnapshot next = librarySnapshot(state_->content, columns_);
    // One empty slot per section. configureSectionHeader indexes this by section number, so its
    // size must follow the snapshot's.
    dayDetails_.assign(next.sections.size(), std::nullopt);
    ++snapshotsApplied_;
    itemsByID_.clear();
    std::size_t count = 0;
    for (const auto& section : next.items) {
        count += section.size();
    }
    itemsByID_.reserve(count);
    // The callback receives the item's flat number over all sections, the same number the grid
    // uses, and itemOf later returns it.
    items_.assign(std::move(next), [this](const LibraryGridItem& item, int number) {
        if (item.kind == LibraryGridItem::Kind::photo) {
            itemsByID_.insert(item.photo->id, number);
        }
    });
    // These strings must match what keyOfItem returns: "message" for the message and the decimal
    // id for a photo. A photo that has left the grid is skipped, since itemOf gives a negative
    // number for it.
    std::set<QString> changed{QStringLiteral("message")};
    for (const PhotoSummary& photo : shown) {
        if (const int item = itemOf(photo.id); item >= 0 && *items_.at(item).photo != photo) {
            changed.insert(QString::number(photo.id));
        }
    }
    grid_->reloadData(changed);
    model_->pruneSelection();
    // Item numbers shift when photos arrive. If selected photo 17 was item 3 and one new photo now
    // precedes it, the grid has to select item 4 instead.
    syncSelection();
    updateForScroll();
}

void LibraryGridController::applySelection() {
    const auto count = static_cast<std::int64_t>(model_->selection().ids.size());
    selectionBar_->setCount(count);
    // True only when the count crosses zero. Going from 0 to 2 shows the bar and relayouts the
    // grid; going from 2 to 3 just updates the count. isHidden() is used because isVisible() would
    // also be false while the window itself is not shown.
    if (selectionBar_->isHidden() != (count == 0)) {
        selectionBar_->setVisible(count > 0);
        // layoutForWidth adds this to the footer's height, which gives the end of the grid extra
        // room to scroll while the bar floats over it.
        bottomInset_ = count > 0 ? 64 : 0;
        grid_->invalidateLayout();
        place();
    }
    syncSelection();
}

// Sends the grid's whole selection to the model as photo ids. It returns early while syncSelection
// is writing to the grid, so that the model's own selection is not sent back to it.
void LibraryGridController::pushSelection() {
    if (applyingSelection_) {
        return;
    }
    std::set<std::int64_t> ids;
    for (const int item : grid_->selectedItems()) {
        if (items_.contains(item) && items_.at(item).kind == LibraryGridItem::Kind::photo) {
            ids.insert(items_.at(item).photo->id);
        }
    }
    model_->select(ids);
}

// Maps the model's ids to item numbers, leaving out photos that are not in the grid. With ids 17
// and 99 selected, 17 at item 4 and 99 absent, the grid gets just item 4.
void LibraryGridController::syncSelection() {
    std::set<int> items;
    for (const auto id : model_->selection().ids) {
        if (const int item = itemOf(id); item >= 0) {
            items.insert(item);
        }
    }
    // Equal sets end the round trip: a selection that came from the grid through pushSelection
    // finds nothing to change here.
    if (items == grid_->selectedItems()) {
        return;
    }
    // Without the flag, a selectionChanged raised by this call would push the reduced set to the
    // model, and an id with no item, 99 in the case above, would lose its selection.
    applyingSelection_ = true;
    grid_->setSelectedItems(std::move(items));
    applyingSelection_ = false;
}

void LibraryGridController::revealPhoto(std::int64_t id) {
    const int item = itemOf(id);
    if (item < 0) {
        return;
    }
    model_->selectOnly(id);
    // Called directly so that the grid's selection is up to date before it scrolls, without
    // depending on when the selection observer runs.
    syncSelection();
    grid_->scrollItemToVisible(item);
}

void LibraryGridController::updateForScroll() {
    const auto* grid = state_ ? std::get_if<LibraryScreenState::Grid>(&state_->content) : nullptr;
    if (!grid) {
        pill_->show(std::nullopt);
        return;
    }
    const int top = grid_->scrollOffset();
    const int bottom = top + grid_->viewport()->height();
    // The pill follows the first day and the two about the top edge alone: the last heading that
    // starts at or above it, and the one before. Every day of the grid has its heading, in order.
    const int sections = int(items_.snapshot().sections.size());
    // Binary search for the number of headings whose top is at or above the scroll offset. With
    // tops 0, 500, 900 and 1400 and an offset of 950, middle 2 moves after to 3, then middle 3
    // moves end to 3, so after is 3 and sections 0, 1 and 2 are used. It needs the tops in
    // ascending order.
    int after = 0, end = sections;
    while (after < end) {
        const int middle = after + (end - after) / 2;
        if (grid_->rectOfSectionHeader(middle).top() <= top) {
            after = middle + 1;
        } else {
            end = middle;
        }
    }
    std::vector<LibraryHeaderFrame> headers;
    // The set drops duplicates and keeps the sections in order. Near the top the indices go
    // negative: with after at 1 it holds -1 and 0, and -1 yields a null rectangle that is skipped.
    for (const int s : std::set<int>{0, after - 2, after - 1}) {
        const QRect frame = s < 0 || s >= sections ? QRect() : grid_->rectOfSectionHeader(s);
        if (!frame.isNull()) {
            headers.push_back({double(frame.top()), double(frame.top() + frame.height()),
                               items_.snapshot().sections[std::size_t(s)].label});
        }
    }
    pill_->show(dayLabel(libraryRowGeometry(headers), top));
    pill_->move(28, filterBar_->height() + 10);

    const std::int64_t rowCount = libraryRowCount(grid->groups, columns_);
    int last = -1;
    // A live cell may lie below the viewport, so only those starting above its bottom edge count.
    // The highest item number is the one furthest down; -1 means none qualified, and the model is
    // then asked without a row.
    for (const auto& [item, cell] : grid_->liveCells()) {
        if (grid_->rectOfItem(item).top() < bottom) {
            last = std::max(last, item);
        }
    }
    if (!items_.contains(last)) {
        model_->loadMoreIfNeeded(std::nullopt, rowCount);
        return;
    }
    const auto& at = items_.place(last);
    // The row and the row count must come from the same groups and column count, or the model
    // would compare positions on two different scales.
    model_->loadMoreIfNeeded(libraryRowOfItem(grid->groups, columns_, at.section, at.index), rowCount);
}

// Gives an item an identity that outlives renumbering: a photo keeps its key when its item number
// changes. A key format changed here must change in applyContent's set as well.
QString LibraryGridController::keyOfItem(int item) const {
    const LibraryGridItem& at = items_.at(item);
    switch (at.kind) {
    case LibraryGridItem::Kind::photo:
        return QString::number(at.photo->id);
    case LibraryGridItem::Kind::skeleton:
        return QStringLiteral("skeleton-") + QString::number(at.index);
    case LibraryGridItem::Kind::message:
        break;
    }
    return QStringLiteral("message");
}

// Although const, this records the chosen column count in columns_, which the row arithmetic in
// updateForScroll and the next snapshot then use. It emits one layout section per snapshot section
// in the same order, because section numbers index both.
RecyclingGrid::Layout LibraryGridController::layoutForWidth(int viewportWidth) const {
    columns_ = libraryColumns(tileSize_, viewportWidth);
    const LibraryTileMetrics metrics = libraryTileMetrics(viewportWidth, columns_);
    RecyclingGrid::Layout layout;
    layout.columns = columns_;
    // The cast loses nothing, as libraryTileMetrics has already rounded the height to a whole
    // number.
    layout.rowHeight = static_cast<int>(metrics.height);
    layout.spacing = static_cast<int>(libraryGridSpacing);
    layout.rowSpacing = static_cast<int>(libraryGridSpacing);
    layout.leftInset = static_cast<int>(libraryGridMargin);
    layout.rightInset = static_cast<int>(libraryGridMargin);
    layout.footerHeight = static_cast<int>(libraryFooterHeight) + bottomInset_;
    for (int s = 0; s < int(items_.snapshot().sections.size()); ++s) {
        const int count = static_cast<int>(items_.snapshot().items[std::size_t(s)].size());
        switch (items_.snapshot().sections[std::size_t(s)].kind) {
        case LibraryGridSection::Kind::day:
            layout.sections.push_back(
                {count, int(s == 0 ? libraryFirstHeaderHeight : libraryHeaderHeight), 0, 0, 0});
            break;
        case LibraryGridSection::Kind::skeleton:
            layout.sections.push_back({count, 0, int(librarySkeletonInset), 0,
                                       std::max(1, int(std::lround(metrics.skeletonHeight)))});
            break;
        case LibraryGridSection::Kind::message:
            layout.sections.push_back({count, 0, 0, 1, int(libraryMessageHeight)});
            break;
        }
    }
    return layout;
}

// The static_casts to LibraryGridCell in the other methods rely on the grid handing back only
// widgets made here.
QWidget* LibraryGridController::makeCell() {
    return new LibraryGridCell(pipeline_);
}

void LibraryGridController::configureCell(QWidget* widget, int item) {
    auto* cell = static_cast<LibraryGridCell*>(widget);
    const LibraryGridItem& at = items_.at(item);
    switch (at.kind) {
    case LibraryGridItem::Kind::photo:
        cell->showTile()->configure(*at.photo);
        return;
    case LibraryGridItem::Kind::skeleton:
        cell->showSkeleton();
        return;
    case LibraryGridItem::Kind::message:
        break;
    }
    // With no state yet this falls back to the empty message. The conditional yields a temporary
    // whose life the reference extends to the end of the method, so the pointer to the failure
    // taken from it stays valid below.
    const auto& content = state_ ? state_->content : LibraryScreenState::Content(LibraryScreenState::Empty{});
    StateMessageView* message = nullptr;
    if (const auto* failed = std::get_if<LibraryScreenState::Failed>(&content)) {
        auto* retry = new PillButton("Try Again");
        QObject::connect(retry, &QAbstractButton::clicked, this,
                         [this] { (void)model_->query()->refetch(); });
        message =
            new StateMessageView("arrow.clockwise", "Couldn't load the library", failed->message, retry);
    } else if (std::holds_alternative<LibraryScreenState::NoMatches>(content)) {
        auto* clear = new PillButton("Clear Filters");
        QObject::connect(clear, &QAbstractButton::clicked, this,
                         [this] { model_->applyFilter(LibraryFilter{}); });
        message = new StateMessageView("line.3.horizontal.decrease.circle", "No photos match",
                                       "Try fewer filters, or another search.", clear);
    } else {
        message = new StateMessageView("photo.on.rectangle", "No photos here yet",
                                       "Add files and they'll appear here once they upload.");
    }
    cell->showMessage(message);
}

void LibraryGridController::setCellSelected(QWidget* widget, bool selected) {
    // A hidden tile belongs to a cell that is showing a placeholder or the message, so it is left
    // alone.
    if (auto* tile = static_cast<LibraryGridCell*>(widget)->tile(); tile && !tile->isHidden()) {
        tile->setSelected(selected, true);
    }
}

void LibraryGridController::setCellHighlight(QWidget* widget, RecyclingGrid::Highlight highlight) {
    // Only the highlight for selection shows: one for deselection leaves the tile as it is.
    if (auto* tile = static_cast<LibraryGridCell*>(widget)->tile(); tile && !tile->isHidden()) {
        tile->setHighlighted(highlight == RecyclingGrid::Highlight::forSelection, true);
    }
}

// Unlike the two methods above, this resets a hidden tile too.
void LibraryGridController::cellRecycled(QWidget* widget) {
    if (auto* tile = static_cast<LibraryGridCell*>(widget)->tile()) {
        tile->prepareForReuse();
    }
}

// The set of added items is ignored: pushSelection reads the full selection again, so removals
// reach the model as well.
void LibraryGridController::selectionChanged(const std::set<int>&) {
    pushSelection();
}

// True means the press landed on the tile's check mark and has been used up by toggling the item.
// The point arrives in viewport coordinates and is converted to the tile's own before the hit
// test; an item without a visible tile never takes the press.
bool LibraryGridController::pressTaken(int item, QPoint viewportPoint) {
    auto* cell = static_cast<LibraryGridCell*>(grid_->cellOfItem(item));
    LibraryTileView* tile = cell ? cell->tile() : nullptr;
    if (!tile || tile->isHidden() ||
        !tile->checkHit(tile->mapFrom(grid_->viewport(), QPointF(viewportPoint)))) {
        return false;
    }
    grid_->toggleItem(item);
    return true;
}

QWidget* LibraryGridController::footer() {
    return footer_;
}

QString LibraryGridController::accessibleText(int item) const {
    const LibraryGridItem& at = items_.at(item);
    if (at.kind != LibraryGridItem::Kind::photo) {
        return {};
    }
    return QString::fromStdString(
        libraryTileAccessibleLabel(*at.photo, Text::TimeZone::current(), userLocale()));
}

QWidget* LibraryGridController::makeSectionHeader() {
    return new LibraryDayHeaderView();
}

// Section numbers index the snapshot, dayDetails_ and the state's groups alike, because
// librarySnapshot makes one section per group. Placeholder and message sections have no group and
// are left unconfigured.
void LibraryGridController::configureSectionHeader(QWidget* header, int section) {
    if (section < 0 || section >= int(items_.snapshot().sections.size())) {
        return;
    }
    const LibraryGridSection& day = items_.snapshot().sections[std::size_t(section)];
    const auto* grid = state_ ? std::get_if<LibraryScreenState::Grid>(&state_->content) : nullptr;
    if (day.kind != LibraryGridSection::Kind::day || !grid || section >= int(grid->groups.size())) {
        return;
    }
    std::optional<std::string>& detail = dayDetails_[std::size_t(section)];
    if (!detail) {
        detail = dayDetail(userLocale(), grid->groups[std::size_t(section)].photos);
    }
    static_cast<LibraryDayHeaderView*>(header)->configure(day.label, *detail, libraryGridMargin);
}

void LibraryGridController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool LibraryGridController::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        place();
    }
    return QWidget::event(event);
}

// The filter bar keeps its own height and the grid takes what is left, never less than zero. The
// selection bar is centred with at least 12 pixels on each side: in a width of 400, a hint of 500
// is cut to 376 and placed at x 12.
void LibraryGridController::place() {
    filterBar_->setGeometry(0, 0, width(), filterBar_->height());
    grid_->setGeometry(0, filterBar_->height(), width(), std::max(0, height() - filterBar_->height()));
    pill_->move(28, filterBar_->height() + 10);
    const QSize bar = selectionBar_->sizeHint();
    const int barWidth = std::min(bar.width(), std::max(0, width() - 24));
    selectionBar_->setGeometry((width() - barWidth) / 2, height() - 18 - bar.height(), barWidth,
                               bar.height());
    // A taller or shorter viewport changes which photos are in view, so the pill and the paging
    // request are worked out again.
    updateForScroll();
}

} // namespace korvane
