/*
 * Shows the files on the camera's cards as a paged grid, with controls to pick card, kind and
 * folder and to save or delete what is ticked. `render` draws the controls and the grid from
 * `state_`; handlers change that state or set a new route. Reading goes in steps, cards, then
 * folders, then one page, and `sync` enters at the first step whose result is missing. A folder or
 * page read checks on its return that its result is still wanted before storing it. Tasks that
 * touch the page belong to `lifetime_`, while the work of a save or delete can outlast it.
 */
#include "KorvaneApp/CameraScreen/CameraAlbumView.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Channel.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraAlbumTiles.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/CameraScreen/CameraTransferProgressView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace korvane {

namespace {

Label* makeWrappingLabel(TextStyle style, const DynamicColor& color) {
    auto* label = new Label();
    label->setFont(Brand::textStyleFont(style));
    label->setTextColor(color);
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->setMaximumNumberOfLines(0);
    return label;
}

// Lays the views out in a row, with a null entry standing for a stretch. The pager has one at both
// ends and so sits in the middle; the controls have one before Save, which pushes Save and Delete
// to the right.
QWidget* makeLine(const std::vector<QWidget*>& views, int spacing) {
    auto* line = new QWidget();
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views) {
        if (view) {
            layout->addWidget(view, 0, Qt::AlignVCenter);
        } else {
            layout->addStretch(1);
        }
    }
    return line;
}

} // namespace

CameraAlbumView::CameraAlbumView(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                                 CameraAlbumSearch search, Confirm confirm, QWidget* parent)
    : QWidget(parent)
    , errors_(errors)
    , model_(std::move(model))
    , confirm_(std::move(confirm))
    , state_{.search = std::move(search)}
    , cards_(new SegmentedPicker())
    , filter_(new SegmentedPicker({"Photos", "Movies", "All"}, SegmentedPicker::TrackingMode::selectOne, {}))
    , folder_(new CameraPopUp("Folder"))
    , deleteFolderButton_(new CameraButton("", "folder.badge.minus", PillButton::Tone::plain))
    , busyLabel_(makeWrappingLabel(TextStyle::caption1, SystemColor::secondaryLabel()))
    , transfer_(new CameraTransferProgressView(model_))
    , saveButton_(new CameraButton("Save", "square.and.arrow.down", PillButton::Tone::primary))
    , deleteButton_(new CameraButton("Delete", "trash", PillButton::Tone::destructive))
    , notice_(nullptr)
    , message_(makeWrappingLabel(TextStyle::body, SystemColor::secondaryLabel()))
    , grid_(new CameraFlowView())
    , gridScroll_(new QScrollArea())
    , pager_(nullptr)
    , newer_(new CameraButton("Newer", std::nullopt, PillButton::Tone::secondary))
    , older_(new CameraButton("Older", std::nullopt, PillButton::Tone::secondary))
    , pageLabel_(makeWrappingLabel(TextStyle::callout, SystemColor::label())) {
    // `notice_` and `pager_` are still null here and are set by the steps below. `render` uses
    // both without a check, so they must exist before `sync` is called.
    connectControls();
    QWidget* column = makeHeaderColumn();
    QWidget* gridArea = makeGridArea();
    pager_ = makeLine({nullptr, newer_, pageLabel_, older_, nullptr}, 12);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 24, 32, 14);
    root->setSpacing(0);
    root->addWidget(column);
    root->addSpacing(16);
    root->addWidget(gridArea, 1);
    root->addSpacing(8);
    root->addWidget(pager_);

    // The added function does nothing when called: its capture holds what `observeEvents` returned
    // for as long as `lifetime_` keeps the function.
    lifetime_.add([events = model_->observeEvents(
                       [this](const CameraEventNotice& notice) { handleCameraEvent(notice); })] {});
    CommandRouting::attach(this, this);
    sync();
}

void CameraAlbumView::connectControls() {
    cards_->setTrackingMode(SegmentedPicker::TrackingMode::selectOne);
    cards_->setAction([this](SegmentedPicker&) { chooseCard(); });
    cards_->setAccessibleName("Camera cards");
    filter_->setAction([this](SegmentedPicker&) { chooseFilter(); });
    filter_->setAccessibleName("Show");
    filter_->setSelectedSegment(CameraAlbumRules::filterSegment(state_.search.filter));

    folder_->onChoose.subscribe(lifetime_, [this](const std::string& id) { chooseFolder(id); });
    deleteFolderButton_->setAccessibleName("Delete folder");
    deleteFolderButton_->setToolTip("Delete folder");
    deleteFolderButton_->onPress.subscribe(lifetime_, [this] { deleteFolder(); });
    saveButton_->onPress.subscribe(lifetime_, [this] { saveSelected(); });
    deleteButton_->onPress.subscribe(lifetime_, [this] { deleteSelected(); });
    newer_->onPress.subscribe(lifetime_, [this] { navigate(state_.showingNewer()); });
    older_->onPress.subscribe(lifetime_, [this] { navigate(state_.showingOlder()); });
}

QWidget* CameraAlbumView::makeHeaderColumn() {
    auto* folderCaption =
        makeCameraTextLabel("Folder", Brand::textStyleFont(TextStyle::body), SystemColor::label());
    folderCaption->setLineBreakMode(Label::LineBreakMode::byClipping);
    folderCaption->setMaximumNumberOfLines(1);
    folderCaption->setHorizontalCompressionResistance(1000);
    busyLabel_->setMaximumNumberOfLines(1);
    busyLabel_->setHorizontalCompressionResistance(250);
    QWidget* controls = makeLine({filter_, folderCaption, folder_, deleteFolderButton_, busyLabel_, transfer_,
                                  nullptr, saveButton_, deleteButton_},
                                 10);

    auto* retry = new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary);
    retry->onPress.subscribe(lifetime_, [this] { reset(); });
    retry->setControlSize(ControlSize::small);
    notice_ = makeLine({new CameraNoticeView("Unable to read the camera card."), retry, nullptr}, 10);

    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(14);
    columnLayout->addWidget(
        makeCameraPageHeader("Album", "Photos and movies stored on the camera's card.", {}));
    columnLayout->addWidget(cards_, 0, Qt::AlignLeft);
    columnLayout->addWidget(controls);
    columnLayout->addWidget(notice_);
    return column;
}

QWidget* CameraAlbumView::makeGridArea() {
    message_->setAlignment(Label::Alignment::center);

    grid_->spacing = 10;
    grid_->rowSpacing = 10;
    grid_->setAccessibleName("Photos on the card");
    auto* gridDocument = new QWidget();
    auto* documentLayout = new QVBoxLayout(gridDocument);
    documentLayout->setContentsMargins(0, 4, 0, 12);
    documentLayout->addWidget(grid_);
    documentLayout->addStretch(1);
    gridScroll_->setWidget(gridDocument);
    // The document takes the viewport's width, so the tiles wrap within it and no horizontal bar
    // is needed.
    gridScroll_->setWidgetResizable(true);
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    gridScroll_->setAutoFillBackground(false);
    gridScroll_->viewport()->setAutoFillBackground(false);
    gridDocument->setAutoFillBackground(false);

    // The message sits over the grid, 40 points below its top.
    auto* messageHolder = new QWidget();
    // The holder shares the grid's cell in the layout and lies over it, so clicks and scrolling
    // must pass through to the tiles.
    messageHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* messageLayout = new QVBoxLayout(messageHolder);
    messageLayout->setContentsMargins(0, 40, 0, 0);
    messageLayout->addWidget(message_, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    auto* gridArea = new QWidget();
    auto* gridLayout = new QGridLayout(gridArea);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(gridScroll_, 0, 0);
    gridLayout->addWidget(messageHolder, 0, 0);
    return gridArea;
}

CameraAlbumView::~CameraAlbumView() {
    CommandRouting::detach(this);
}

bool CameraAlbumView::respondsTo(const QString& name) const {
    return name == QStringLiteral("refresh:");
}

void CameraAlbumView::perform(const Command& command) {
    if (command.name == QStringLiteral("refresh:")) {
        reset();
    }
}

void CameraAlbumView::applySearch(CameraAlbumSearch search) {
    state_.search = std::move(search);
    sync();
}

// Renders what is known, then starts the first missing step and leaves the rest to it:
// `loadStorages` goes on to `loadDirectories`, and that to `loadPage`. After a switch to another
// card the card list is kept, and reading starts at the folders.
void CameraAlbumView::sync() {
    render();
    if (!state_.storages) {
        loadStorages();
        return;
    }
    if (state_.currentStorage() != state_.directoriesStorage) {
        loadDirectories();
        return;
    }
    loadPage(false);
}

// Forgets what was read from the camera, so that `sync` starts again from the cards. The search,
// the selection and the busy text are kept.
void CameraAlbumView::reset() {
    state_.failed = false;
    state_.storages.reset();
    state_.directories.reset();
    state_.directoriesStorage.reset();
    state_.page.reset();
    state_.pageKey.reset();
    sync();
}

void CameraAlbumView::loadStorages() {
    lifetime_.spawn([this, service = model_->service()]() -> Async<void> {
        std::optional<std::vector<std::string>> storages;
        try {
            storages = co_await service->cards().listStorages();
        } catch (const CancellationError&) {
            // A cancel is passed on rather than swallowed below, where it would show as a card
            // that cannot be read.
            throw;
        } catch (...) {
            // Any failure to read the cards shows as the page's failure below.
        }
        if (!storages) {
            state_.failed = true;
            render();
            co_return;
        }
        state_.storages = std::move(storages);
        loadDirectories();
        render();
    });
}

void CameraAlbumView::loadDirectories() {
    const auto storage = state_.currentStorage();
    if (!storage) {
        render();
        return;
    }
    state_.directories.reset();
    // Noted before the read starts, for two reasons: a `sync` in the meantime sees that this card
    // is being dealt with and does not list it twice, and the reply can tell whether the card is
    // still the wanted one.
    state_.directoriesStorage = storage;
    state_.page.reset();
    render();
    lifetime_.spawn([this, service = model_->service(), storage = *storage]() -> Async<void> {
        std::optional<std::vector<CameraAlbumDirectory>> directories;
        try {
            directories = co_await service->cards().listDirectories(storage);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Any failure to read the folders shows as the page's failure below.
        }
        if (!directories) {
            state_.failed = true;
            render();
            co_return;
        }
        // The user may have changed cards during the read. With A asked first and B after it, A's
        // late reply finds B noted here and is dropped.
        if (state_.directoriesStorage != storage) {
            co_return;
        }
        state_.directories = std::move(directories);
        loadPage(false);
        render();
    });
}

void CameraAlbumView::loadPage(bool force) {
    // `beginPageRead` decides whether a read is due, with `force` asking for one after an event or
    // a delete. When it says no, the state is still drawn.
    if (!state_.beginPageRead(force)) {
        render();
        return;
    }
    render();
    // From here on the page key, the current card and the chosen folder must hold values, since
    // they are read without a check. The key is copied so that the reply can be matched with the
    // request.
    const std::string key = *state_.pageKey;
    lifetime_.spawn([this, service = model_->service(), storage = *state_.currentStorage(),
                     folder = state_.chosenFolder()->id, number = state_.search.page.value_or(1),
                     filter = state_.currentFilter(), key]() -> Async<void> {
        std::optional<CameraAlbumPage> page;
        try {
            page = co_await service->cards().listContents(storage, folder, number, filter);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Any failure to read the listing shows as the page's failure below.
        }
        if (!page) {
            state_.failed = true;
            render();
            co_return;
        }
        // Another page, filter or folder may have been asked for during the read; its key differs,
        // and this listing must not replace it.
        if (state_.pageKey != key) {
            co_return;
        }
        state_.page = std::move(page);
        render();
    });
}

// Brings the widgets in line with `state_`. It asks for no listing itself, so it can be called
// after any change of state, but a changed set of entries makes `renderGrid` build new tiles,
// which load their thumbnails.
void CameraAlbumView::render() {
    // Cards.
    const auto& storages = state_.storages;
    const int count = storages ? static_cast<int>(storages->size()) : 0;
    // The segments are rebuilt just when their number or a label differs. A differing number skips
    // the loop, so `label(i)` is asked only of segments that exist.
    bool relabel = cards_->segmentCount() != count;
    for (int i = 0; !relabel && i < count; ++i) {
        relabel = cards_->label(i) != CameraAlbumRules::cardLabel((*storages)[static_cast<std::size_t>(i)]);
    }
    if (relabel) {
        cards_->setSegmentCount(count);
        for (int i = 0; i < count; ++i) {
            cards_->setLabel(CameraAlbumRules::cardLabel((*storages)[static_cast<std::size_t>(i)]), i);
            cards_->setImage(SymbolImage::named("internaldrive", 11, FontWeight::regular()), i);
        }
    }
    // Stays -1, no segment, until the cards are listed and the current one is found among them.
    int shownCard = -1;
    if (const auto storage = state_.currentStorage(); storage && storages) {
        for (int i = 0; i < count; ++i) {
            if ((*storages)[static_cast<std::size_t>(i)] == *storage) {
                shownCard = i;
            }
        }
    }
    cards_->setSelectedSegment(shownCard);
    cards_->setVisible(count > 0);

    filter_->setSelectedSegment(CameraAlbumRules::filterSegment(state_.search.filter));

    // Folders.
    std::vector<std::string> ids;
    for (const auto& folder : state_.visibleFolders()) {
        ids.push_back(folder.id);
    }
    const auto chosen = state_.chosenFolder();
    folder_->update(ids, chosen ? chosen->id : std::string(),
                    [this](const std::string& id) { return state_.folderTitle(id); });
    // The chip is as wide as its longest title.
    folder_->updateGeometry();
    folder_->setEnabled(!ids.empty());
    deleteFolderButton_->setVisible(chosen.has_value());

    busyLabel_->setText(state_.busyMessage.value_or(""));
    busyLabel_->setVisible(state_.busyMessage.has_value());
    const bool anySelected = !state_.selected.empty();
    saveButton_->setTitle(CameraAlbumRules::saveTitle(state_.selected.size()));
    saveButton_->setVisible(anySelected);
    deleteButton_->setVisible(anySelected);
    notice_->setVisible(state_.failed);

    const auto message = state_.message();
    message_->setText(message.value_or(""));
    message_->setVisible(message.has_value());

    const auto pager = CameraAlbumRules::pager(state_.search, state_.page);
    pager_->setVisible(pager.shown);
    newer_->setEnabled(pager.newerEnabled);
    older_->setEnabled(pager.olderEnabled);
    pageLabel_->setText(pager.label);

    renderGrid();
}

void CameraAlbumView::renderGrid() {
    const std::vector<CameraAlbumEntry> entries =
        state_.page ? state_.page->items : std::vector<CameraAlbumEntry>{};
    // Same files as before: only the check marks are brought up to date. Ticking a box therefore
    // costs no new tiles and keeps the pictures already loaded.
    if (shownItems_ && *shownItems_ == entries) {
        for (CameraAlbumItem* item : items_) {
            if (item->contentId()) {
                item->setSelected(state_.selected.contains(*item->contentId()));
            }
        }
        return;
    }
    shownItems_ = entries;
    ++gridLoads_;
    // The old loads are stopped while `items_` still lists their tiles; after the clear they could
    // not be reached from here.
    for (CameraAlbumItem* item : items_) {
        item->cancelLoad();
    }
    items_.clear();
    std::vector<QWidget*> views;
    // The tiles of the last grid only: those of a grid replaced are told nothing more.
    itemsLifetime_ = std::make_unique<Lifetime>();
    for (const CameraAlbumEntry& entry : entries) {
        auto* item = new CameraAlbumItem();
        item->configure(entry, state_.selected.contains(entry.contentId), model_->service());
        // The entry is captured by value, since the listing it came from may be replaced while the
        // tile is still shown.
        item->onOpen.subscribe(*itemsLifetime_, [this, entry] { openEntry(entry); });
        item->onToggle.subscribe(*itemsLifetime_, [this, entry] { toggleEntry(entry); });
        items_.push_back(item);
        views.push_back(item);
    }
    grid_->setItems(views);
}

void CameraAlbumView::chooseCard() {
    if (auto search = state_.choosingCard(cards_->selectedSegment())) {
        navigate(std::move(*search));
    }
}

void CameraAlbumView::chooseFilter() {
    navigate(state_.choosingFilter(filter_->selectedSegment()));
}

void CameraAlbumView::chooseFolder(const std::string& id) {
    navigate(state_.choosingFolder(id));
}

// Leaves `state_.search` as it is: the choice goes to the model as a route, and the page's own
// search changes in `applySearch`.
void CameraAlbumView::navigate(CameraAlbumSearch search) {
    model_->setRoute(CameraRoute::album(std::move(search)));
}

void CameraAlbumView::openEntry(const CameraAlbumEntry& entry) {
    model_->setRoute(CameraRoute::photo(entry.contentId));
}

void CameraAlbumView::toggleEntry(const CameraAlbumEntry& entry) {
    // `erase` returns how many ids it removed. On a first click that is 0 and the id is inserted;
    // on a second it is 1 and the id stays out.
    if (!state_.selected.erase(entry.contentId)) {
        state_.selected.insert(entry.contentId);
    }
    render();
}

void CameraAlbumView::handleCameraEvent(const CameraEventNotice& notice) {
    if (CameraAlbumState::eventReloads(notice)) {
        // Forced, because the search is unchanged while the card's contents may not be.
        loadPage(true);
    }
}

void CameraAlbumView::saveSelected() {
    state_.busyMessage.reset();
    render();
    std::vector<std::string> ids(state_.selected.begin(), state_.selected.end());
    // The save goes on when the page closes; the page shows how it went while it is there.
    auto saving = model_->perform(
        [service = model_->service(), ids] { return service->cards().downloadContents(ids); });
    // This task just watches the save. A failure is reported and leaves the selection in place for
    // another try; a success clears it and shows the busy text.
    lifetime_.spawn([this, saving]() -> Async<void> {
        Result<int> saved = co_await attempt(saving);
        if (!saved.ok()) {
            reportCameraFailure(errors_, saved.error(), "Unable to save those photos");
            state_.busyMessage.reset();
        } else {
            state_.busyMessage = CameraPresentation::savedText(saved.value());
            state_.selected.clear();
        }
        render();
    });
}

void CameraAlbumView::deleteSelected() {
    // A copy, so that the files deleted are those counted in the question, whatever is ticked
    // later.
    const std::set<std::string> snapshot = state_.selected;
    lifetime_.spawn([this, snapshot, service = model_->service()]() -> Async<void> {
        // The deletes run in the sheet and go on if the page closes; what is left selected
        // reaches the page while it is there.
        Channel<std::set<std::string>> outcomes(ChannelBuffering::unbounded);
        // Runs beside the sheet and takes in what the deletes left over. The loop ends when
        // `finish` is called on the channel below.
        lifetime_.spawn([this, outcomes]() -> Async<void> {
            while (auto remaining = co_await outcomes.next()) {
                state_.selected = std::move(*remaining);
                loadPage(true);
            }
        });
        // Captures no `this`: it may still run when the page is gone, and reaches it through the
        // channel alone.
        auto action = [outcomes, snapshot, service]() -> Async<void> {
            std::set<std::string> remaining = snapshot;
            // Walks the snapshot and erases from the copy, so the set being walked does not
            // change.
            for (const std::string& id : snapshot) {
                try {
                    co_await service->cards().deleteContent(id);
                    remaining.erase(id);
                } catch (const CancellationError&) {
                    throw;
                } catch (...) {
                    // Kept selected, and counted below.
                }
            }
            // Counted before the set is moved away, and sent before the throw, so the page learns
            // the outcome even when the sheet has an error to show. With five files and two
            // failures, two ids stay selected and the error speaks of two.
            const std::size_t undeleted = remaining.size();
            outcomes.send(std::move(remaining));
            if (undeleted > 0) {
                throw CameraDisplayError(CameraAlbumRules::undeletedText(undeleted));
            }
        };
        co_await confirm_(this,
                          {.title = "Delete selected photos?",
                           .description = CameraAlbumRules::deleteSelectedDescription(snapshot.size()),
                           .confirm = "Delete"},
                          std::move(action));
        outcomes.finish();
    });
}

void CameraAlbumView::deleteFolder() {
    const auto storage = state_.currentStorage();
    const auto folder = state_.chosenFolder();
    if (!storage || !folder) {
        return;
    }
    lifetime_.spawn([this, service = model_->service(), storage = *storage, id = folder->id,
                     name = folder->name]() -> Async<void> {
        // Shared, because the action sets it and this task reads it after the sheet has closed; a
        // reference to a local could outlive the task that holds it.
        auto kept = std::make_shared<bool>(false);
        const bool done = co_await confirm_(this,
                                            {.title = CameraAlbumRules::deleteFolderTitle(name),
                                             .description = CameraAlbumRules::deleteFolderDescription(name),
                                             .confirm = "Delete folder"},
                                            [service, storage, id, kept]() -> Async<void> {
                                                *kept =
                                                    co_await service->cards().deleteDirectory(storage, id);
                                            });
        if (!done) {
            co_return;
        }
        state_.busyMessage = CameraPresentation::deletedFolderText(name, *kept);
        // No longer matches the current card, so the next `sync` lists the folders again.
        state_.directoriesStorage.reset();
        const CameraAlbumSearch cardOnly{.storage = storage};
        // When the search names nothing but the card, the folders are read again at once.
        // Otherwise the route moves to the card alone, which drops the deleted folder and the page
        // number from the search, and the folders are read when that search is applied.
        if (state_.search == cardOnly) {
            sync();
        } else {
            render();
            navigate(cardOnly);
        }
    });
}

} // namespace korvane
