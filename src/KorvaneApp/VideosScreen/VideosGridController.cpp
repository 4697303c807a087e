/*
 * Keeps a recycling grid, an uploads chip and a footer in step with the shared video model.
 * Observers run applyState, syncSelection and updateChip; changed content goes through
 * applyContent into items_, after which the grid reads counts, keys, layout and cells back through
 * the private model interface. The user's selection travels the other way, from selectionChanged
 * to the video model, and then back to the grid through syncSelection. Item numbers hold for one
 * snapshot only, so what must outlast a reload goes by video id or key.
 */
#include "KorvaneApp/VideosScreen/VideosGridController.h"

#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/MediaGridCell.h"
#include "KorvaneApp/Runtime/AppControlling.h"
#include "KorvaneApp/VideosScreen/UploadingVideosChip.h"
#include "KorvaneApp/VideosScreen/VideoCardView.h"
#include "KorvaneApp/VideosScreen/VideosFooterView.h"
#include "KorvaneApp/VideosScreen/VideosMessageItem.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneUploadText/UploadStatusLines.h"
#include "Text/Locale.h"
#include "UI/Animation.h"

#include <QMenu>
#include <cmath>
#include <set>

namespace korvane {

namespace {

// What the grid places: a card, a placeholder or the message.
class VideosGridCell final : public MediaGridCell {
public:
    explicit VideosGridCell(RemoteImagePipeline* pipeline, QWidget* parent = nullptr)
        : MediaGridCell(parent)
        , pipeline_(pipeline) {}

    VideoCardView* card() const { return card_; }
    VideosMessageItem* message() const { return message_; }
    VideoCardView* showCard() {
        return show(card_, [this] { return new VideoCardView(this, pipeline_); });
    }
    VideosMessageItem* showMessage() {
        return show(message_, [this] { return new VideosMessageItem(this); });
    }

private:
    RemoteImagePipeline* pipeline_;
    // Null until the cell is first asked for a card. A cell can hold a card that is hidden behind
    // other content, so the controller tests both the pointer and isHidden before it treats the
    // card as showing.
    VideoCardView* card_ = nullptr;
    VideosMessageItem* message_ = nullptr;
};

} // namespace

VideosGridController::VideosGridController(AppControlling& app, UploadsState uploads,
                                           std::shared_ptr<VideosModel> model, RemoteImagePipeline* pipeline,
                                           QWidget* parent)
    : QWidget(parent)
    , app_(app)
    , uploads_(std::move(uploads))
    , model_(std::move(model))
    , pipeline_(pipeline)
    , chipBar_(new QWidget(this))
    , chip_(new UploadingVideosChip(chipBar_))
    , grid_(new LibraryCollectionView(this))
    , footer_(new VideosFooterView()) {
    grid_->setAccessibleName("Videos");
    chip_->hide();
    chip_->onPress.subscribe(lifetime_, [this] { openUploads(); });
    grid_->onOpen.subscribe(lifetime_, [this] {
        if (const auto id = model_->selectedID()) {
            onPlay(*id);
        }
    });
    grid_->onOpenItem.subscribe(lifetime_, [this](int item) {
        if (!items_.contains(item)) {
            return;
        }
        const VideosGridItem& at = items_.at(item);
        if (at.kind == VideosGridItem::Kind::video) {
            onPlay(at.video.id);
        }
    });
    grid_->onEscape.subscribe(lifetime_, [this] {
        if (model_->selectedID()) {
            model_->setSelectedID(std::nullopt);
        }
    });
    grid_->onContextMenu = [this]() -> QMenu* { return contextMenu(); };
    // Set before the observers are made, because applyState reloads the grid and the grid then
    // asks this model for its items.
    grid_->setModel(this);

    lifetime_.own(std::make_unique<Observing>([this] { applyState(); }));
    lifetime_.own(std::make_unique<Observing>([this] {
        (void)model_->selectedID();
        syncSelection();
    }));
    lifetime_.own(std::make_unique<Observing>([this] { updateChip(); }));
    // The grid, a child, goes after the controller's own parts: from then on it asks it nothing,
    // and the footer it may still place goes with the controller.
    lifetime_.add([this] {
        grid_->setModel(nullptr);
        delete footer_;
    });
}

// lifetime_ is the last member and so is destroyed first: the observers and the clean-up step go
// while items_, state_ and the widget pointers still exist. The child widgets follow later, in the
// QWidget base.
VideosGridController::~VideosGridController() = default;

int VideosGridController::itemOf(std::int64_t id) const {
    const auto found = itemsByID_.find(id);
    return found == itemsByID_.end() ? -1 : found->second;
}

VideoCardView* VideosGridController::cardOf(std::int64_t id) const {
    const int item = itemOf(id);
    auto* cell = item < 0 ? nullptr : static_cast<VideosGridCell*>(grid_->cellOfItem(item));
    return cell && cell->card() && !cell->card()->isHidden() ? cell->card() : nullptr;
}

VideosMessageItem* VideosGridController::messageItem() const {
    if (items_.count() != 1 || items_.at(0).kind != VideosGridItem::Kind::message) {
        return nullptr;
    }
    auto* cell = static_cast<VideosGridCell*>(grid_->cellOfItem(0));
    return cell && cell->message() && !cell->message()->isHidden() ? cell->message() : nullptr;
}

void VideosGridController::applyState() {
    VideosScreenState next = model_->screenState(Text::Locale::current());
    if (state_ && *state_ == next) {
        return;
    }
    // The move leaves state_ engaged but with moved-from content, so it is assigned again at once,
    // before the footer or the grid can read it.
    const std::optional<VideosScreenState> old = std::move(state_);
    state_ = std::move(next);
    footer_->configure(state_->loadMore, [this] { loadMore(); });
    // Subtitle and load-more changes never rebuild the grid.
    if (old && old->content == state_->content) {
        return;
    }
    applyContent(videosGridAnimates(old ? std::optional(old->content) : std::nullopt, state_->content,
                                    AccessibilitySettings::reduceMotion()));
    // Reached only when the content changed, so a new subtitle or load-more state over the same
    // failure does not announce it a second time.
    if (const auto* failed = std::get_if<VideosScreenState::Failed>(&state_->content)) {
        postAccessibilityAnnouncement(videosFailureAnnouncement(failed->message), true);
    }
}

void VideosGridController::applyContent(bool animated) {
    // Only cells in view keep their content across a reload, so only the videos they show need
    // comparing: a video whose record changed in any field gets its card configured anew. The
    // message always is: the same item shows the empty or the failed state.
    std::vector<VideoSummary> shown;
    // Must run before items_ is assigned: the live cells are numbered by the old snapshot, and the
    // same numbers may mean other videos afterwards.
    for (const auto& [item, cell] : grid_->liveCells()) {
        if (items_.contains(item) && items_.at(item).kind == VideosGridItem::Kind::video) {
            shown.push_back(items_.at(item).video);
        }
    }
    ++snapshotsApplied_;
    // Emptied first, since the callback given to assign fills it again while the new items are
    // numbered.
    itemsByID_.clear();
    items_.assign(videosGridSnapshot(state_->content, columns_),
                  [this](const VideosGridItem& item, int number) {
                      if (item.kind == VideosGridItem::Kind::video) {
                          itemsByID_[item.video.id] = number;
                      }
                  });
    // These strings must match keyOfItem exactly. If the card of video 7 is in view and its record
    // now differs, "7" joins the set; a video that left the list has no item any more and is
    // passed over.
    std::set<QString> changed{QStringLiteral("message")};
    for (const VideoSummary& video : shown) {
        if (const int item = itemOf(video.id); item >= 0 && items_.at(item).video != video) {
            changed.insert(QString::number(video.id));
        }
    }
    // A video that went away: the cards that stay slide to their new places.
    if (animated) {
        grid_->reloadDataAnimated(changed, removalSlideDuration);
    } else {
        grid_->reloadData(changed);
    }
    // The selected video may have a new number. With item 1 removed, a selected video at item 2 is
    // now item 1, and the grid's selection has to move there with it.
    syncSelection();
}

// Turns the model's selected id into the grid's set of zero or one items. An id that has no item
// empties the grid's selection but stays in the model, so the video is selected again once a
// snapshot contains it.
void VideosGridController::syncSelection() {
    std::set<int> wanted;
    if (const auto id = model_->selectedID()) {
        if (const int item = itemOf(*id); item >= 0) {
            wanted.insert(item);
        }
    }
    if (wanted == grid_->selectedItems()) {
        return;
    }
    // The flag makes selectionChanged ignore a change that comes from here; without it, an id
    // whose video is not in the grid could be cleared from the model.
    applyingSelection_ = true;
    grid_->setSelectedItems(std::move(wanted));
    applyingSelection_ = false;
}

void VideosGridController::selectionChanged(const std::set<int>& added) {
    if (applyingSelection_) {
        return;
    }
    // One video at most: the item the user just added wins over what stayed selected, and
    // placeholders and the message are never selected.
    const std::set<int>& selected = grid_->selectedItems();
    // With item 3 selected and item 5 added, 5 is chosen and the grid ends with {5}. If several
    // are added at once, the lowest number wins, as the set is ordered. A placeholder or the
    // message leaves the id empty, which clears the selection.
    std::optional<int> chosen;
    if (!added.empty()) {
        chosen = *added.begin();
    } else if (!selected.empty()) {
        chosen = *selected.begin();
    }
    std::optional<std::int64_t> id;
    if (chosen && items_.contains(*chosen) && items_.at(*chosen).kind == VideosGridItem::Kind::video) {
        id = items_.at(*chosen).video.id;
    }
    model_->setSelectedID(id);
    // Called directly so that the grid drops its extra items even when the model's id stays as it
    // was.
    syncSelection();
}

void VideosGridController::updateChip() {
    const UploadQueueState* uploads = uploads_ ? uploads_() : nullptr;
    std::optional<std::string> label =
        uploads ? UploadPresenter::sendingVideosCaption(*uploads, Text::Locale::current()) : std::nullopt;
    // The outer optional says whether a caption was ever applied, the inner one whether there is a
    // caption. The first run therefore goes on to place the widgets even with no uploads, and
    // later runs stop here while the text is the same.
    if (chipLabel_ && *chipLabel_ == label) {
        return;
    }
    chipLabel_ = label;
    const VideosChipLook look = videosChipLook(label);
    chip_->setText(look.text);
    chip_->setVisible(look.shown);
    chipHeight_ = static_cast<int>(look.barHeight);
    place();
}

void VideosGridController::openUploads() {
    if (app_.selection() != SidebarItem::upload) {
        app_.setSelection(SidebarItem::upload);
    }
}

void VideosGridController::scrollTo(std::int64_t videoID) {
    if (const int item = itemOf(videoID); item >= 0) {
        grid_->scrollItemToVisible(item);
    }
}

void VideosGridController::playSelected() {
    if (onPlay) {
        if (const auto id = model_->selectedID()) {
            onPlay(*id);
        }
    }
}

void VideosGridController::askTobrinSelected() {
    if (onAskTobrin) {
        if (const auto id = model_->selectedID()) {
            onAskTobrin(*id);
        }
    }
}

// Needs the loaded record, not just the id that playing and asking take, so it does nothing while
// the selected id has no video behind it.
void VideosGridController::deleteSelected() {
    if (onDelete) {
        if (const auto video = model_->selectedVideo()) {
            onDelete(*video);
        }
    }
}

// The returned value is dropped: what the fetch changes comes back through the model's state and
// applyState. The same goes for loadMore.
void VideosGridController::tryAgain() {
    (void)model_->query()->refetch();
}

void VideosGridController::loadMore() {
    (void)model_->query()->fetchNextPage();
}

QMenu* VideosGridController::contextMenu() {
    if (!model_->selectedVideo()) {
        return nullptr;
    }
    auto* menu = new QMenu();
    // The controller is the context object of each connection, so Qt drops them if it is destroyed
    // while the caller still holds the menu.
    QObject::connect(menu->addAction("Play"), &QAction::triggered, this, [this] { playSelected(); });
    QObject::connect(menu->addAction("Ask Tobrin"), &QAction::triggered, this,
                     [this] { askTobrinSelected(); });
    menu->addSeparator();
    QObject::connect(menu->addAction("Delete…"), &QAction::triggered, this, [this] { deleteSelected(); });
    return menu;
}

// A key names an item across reloads, whatever its number. Video keys are plain numbers, so they
// cannot collide with "skeleton-0" or "message".
QString VideosGridController::keyOfItem(int item) const {
    const VideosGridItem& at = items_.at(item);
    switch (at.kind) {
    case VideosGridItem::Kind::video:
        return QString::number(at.video.id);
    case VideosGridItem::Kind::skeleton:
        return QStringLiteral("skeleton-") + QString::number(at.index);
    case VideosGridItem::Kind::message:
        break;
    }
    return QStringLiteral("message");
}

RecyclingGrid::Layout VideosGridController::layoutForWidth(int viewportWidth) const {
    // The columns follow the width from the first real layout on; the placeholders of the first
    // snapshot are counted before there is one.
    if (laidOut_) {
        // Written from a const method, hence mutable. applyContent uses the stored count for the
        // next snapshot's placeholders, and the row metrics below use it for this layout.
        columns_ = videosGridColumns(viewportWidth);
    }
    RecyclingGrid::Layout layout;
    layout.columns = columns_;
    layout.spacing = static_cast<int>(videosGridSpacing);
    layout.rowSpacing = static_cast<int>(videosGridSpacing);
    layout.leftInset = static_cast<int>(videosGridMargin);
    layout.rightInset = static_cast<int>(videosGridMargin);
    layout.footerHeight = static_cast<int>(videosFooterHeight);
    for (int s = 0; s < int(items_.snapshot().sections.size()); ++s) {
        const VideosRowMetrics row =
            videosRowMetrics(items_.snapshot().sections[std::size_t(s)], viewportWidth, columns_);
        const int count = static_cast<int>(items_.snapshot().items[std::size_t(s)].size());
        // The section takes its columns from its own metrics, so the message gets one full-width
        // column while the cards use columns_. Rounding is held at 1 so that no row has zero
        // height.
        layout.sections.push_back({count, 0, static_cast<int>(videosSectionTopInset), row.columns,
                                   std::max(1, static_cast<int>(std::lround(row.rowHeight)))});
    }
    if (!layout.sections.empty()) {
        layout.rowHeight = layout.sections.front().rowHeight;
    }
    return layout;
}

QWidget* VideosGridController::makeCell() {
    return new VideosGridCell(pipeline_);
}

void VideosGridController::configureCell(QWidget* widget, int item) {
    auto* cell = static_cast<VideosGridCell*>(widget);
    const VideosGridItem& at = items_.at(item);
    switch (at.kind) {
    case VideosGridItem::Kind::video: {
        VideoCardView* card = cell->showCard();
        // Copied because the closure can outlive the snapshot that at refers to. The card's delete
        // button thus passes its own video, whichever one is selected.
        const VideoSummary video = at.video;
        card->configure(video, [this, video] { onDelete(video); });
        // Set on each configuration, since a reused cell may have shown a video with another
        // selection state.
        card->setSelected(grid_->selectedItems().contains(item));
        return;
    }
    case VideosGridItem::Kind::skeleton:
        cell->showSkeleton();
        return;
    case VideosGridItem::Kind::message:
        break;
    }
    // The message item carries only its kind, so the text comes from state_. applyState must store
    // the new state before it reloads the grid.
    const VideosScreenState::Content content =
        state_ ? state_->content : VideosScreenState::Content(VideosScreenState::Empty{});
    cell->showMessage()->fill(
        content, [this] { tryAgain(); }, [this] { openUploads(); });
}

void VideosGridController::setCellSelected(QWidget* widget, bool selected) {
    if (VideoCardView* card = static_cast<VideosGridCell*>(widget)->card(); card && !card->isHidden()) {
        card->setSelected(selected);
    }
}

void VideosGridController::cellRecycled(QWidget* widget) {
    if (VideoCardView* card = static_cast<VideosGridCell*>(widget)->card()) {
        card->prepareForReuse();
    }
}

QWidget* VideosGridController::footer() {
    return footer_;
}

QString VideosGridController::accessibleText(int item) const {
    const VideosGridItem& at = items_.at(item);
    if (at.kind != VideosGridItem::Kind::video) {
        return {};
    }
    return QString::fromStdString(videoCardTexts(at.video, Text::Locale::current()).posterLabel);
}

void VideosGridController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The first resize ends the use of the initial column count. The layout is invalidated so that
    // the grid asks layoutForWidth again, now with columns taken from the real width.
    if (!laidOut_) {
        laidOut_ = true;
        grid_->invalidateLayout();
    }
    place();
}

void VideosGridController::place() {
    chipBar_->setGeometry(0, 0, width(), chipHeight_);
    const QSize chip = chip_->sizeHint();
    chip_->setGeometry(20, (chipHeight_ - chip.height()) / 2, chip.width(), chip.height());
    // With no uploads the bar is 0 high and the grid fills the widget; with a bar of 44 it starts
    // at y 44. In a widget only 30 high the difference is -14, which is held at 0.
    grid_->setGeometry(0, chipHeight_, width(), std::max(0, height() - chipHeight_));
}

} // namespace korvane
