/*
 * Runs the library screen, tying the library model to the photo grid, the inspector, the search
 * field and the photo viewer. Input from the grid, the toolbar and commands changes the model or
 * opens the viewer, and the model's state comes back through the observed sync functions, which
 * update the subtitle, the size picker and the inspector. Each new viewer goes through
 * presentViewer(), which holds it back until the screen is visible. While a viewer is up it gets
 * the first chance at every command. Subscriptions and delayed work are tied to `lifetime_`.
 */
#include "KorvaneApp/LibraryScreen/LibraryScreen.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryGridController.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorView.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/SymbolImage.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

namespace korvane {

// ---- Screen ----

LibraryScreen::LibraryScreen(std::shared_ptr<LibraryModel> model, LibraryScreenHooks hooks, Clock& clock,
                             QWidget* parent)
    : MediaBrowserScreen(QStringLiteral("Library"), QStringLiteral("library"), hooks.defaults, parent)
    , model_(std::move(model))
    , hooks_(std::move(hooks))
    , clock_(clock)
    , search_(new QLineEdit) {
    // The grid and the inspector share one pipeline: the one from the hooks, or the shared one if
    // there is none.
    RemoteImagePipeline& pipeline = hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared();
    if (hooks_.selection) {
        // The actions are the screen's child: they go with it.
        LibrarySelectionHooks selection = *hooks_.selection;
        // The caller's hooks are copied and completed with the functions that need this screen:
        // opening a photo, and telling whether a viewer is up and which photo it is on.
        selection.open = [this](std::int64_t id) { openPhoto(id); };
        selection.viewerShown = [this] { return currentViewer_ != nullptr; };
        selection.viewerPhoto = [this]() -> std::optional<std::int64_t> {
            if (!currentViewer_) {
                return std::nullopt;
            }
            return currentViewer_->currentID();
        };
        actions_ = new LibrarySelectionActions(model_, std::move(selection), this);
        // Has to be set before the grid is made below, which takes these actions in its
        // constructor.
        hooks_.selectionActions = actions_->barActions();
        // The QPointer becomes null when the actions are deleted, so a menu asked for after that
        // is simply none.
        hooks_.contextMenu = [actions = QPointer<LibrarySelectionActions>(actions_)]() -> QMenu* {
            return actions ? actions->makeMenu(true) : nullptr;
        };
    }
    grid_ = new LibraryGridController(model_, hooks_.selectionActions, clock_, pipeline);
    if (actions_) {
        actions_->setSelectionBar(grid_->selectionBar());
    }
    inspector_ =
        new PhotoInspectorView(PhotoInspectorView::Mode::library, hooks_.viewer.map, nullptr, pipeline);

    grid_->onOpen.subscribe(lifetime_, [this](std::int64_t id) { openPhoto(id); });
    grid_->contextMenu = [this]() -> QMenu* { return hooks_.contextMenu ? hooks_.contextMenu() : nullptr; };
    inspector_->onOpenJourney.subscribe(
        lifetime_, [this](std::int64_t id) { hooks_.showRoute(ScreenRoute::journey(std::to_string(id))); });
    // Retries the last id of the selection, the same one openFocused() opens, and does nothing
    // when the selection is empty.
    inspector_->onRetryDetail.subscribe(lifetime_, [this] {
        const auto& ids = model_->selection().ids;
        if (!ids.empty()) {
            (void)model_->details()->load(ids.back(), true);
        }
    });
    setPanes(grid_, grid_->collectionView(), inspector_);

    search_->setPlaceholderText("Search photos");
    search_->setAccessibleName("Search photos");
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(220);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { searchChanged(text); });

    // Registered last, because syncInspectorContent() writes to the inspector, which has to exist
    // by then.
    observe(&LibraryScreen::syncSubtitle);
    observe(&LibraryScreen::syncInspectorContent);
    observe(&LibraryScreen::applyInspectorShown);
    observe(&LibraryScreen::takePendingRoute);
}

LibraryScreen::~LibraryScreen() = default;

// ---- Chrome ----

std::optional<QString> LibraryScreen::chromeTitle() const {
    // An open viewer names the screen; if it has no title of its own, the library's is used.
    if (PhotoViewerController* shown = viewer()) {
        return shown->chromeTitle().value_or(QStringLiteral("Library"));
    }
    return QStringLiteral("Library");
}

std::vector<MediaBrowserScreen::ToolbarEntry> LibraryScreen::toolbarEntries() {
    // The picker goes with its toolbar item, which is the screen's.
    size_ =
        new SegmentedPicker({"", "", ""}, SegmentedPicker::TrackingMode::selectOne,
                            [this](SegmentedPicker& picker) { chooseTileSize(picker.selectedSegment()); });
    static constexpr std::pair<const char*, const char*> segments[] = {
        {"Small", "square.grid.4x3.fill"}, {"Medium", "square.grid.3x3"}, {"Large", "square.grid.2x2"}};
    // The order of the segments must match both the values of LibraryTileSize, which are cast to a
    // segment index here and in syncSubtitle(), and the table in chooseTileSize() that turns an
    // index back into a size.
    for (int i = 0; i < 3; ++i) {
        std::optional<Image> image = SymbolImage::named(segments[i].second, 13);
        // A symbol that can't be found is replaced by an empty picture of the same side, so the
        // segment keeps its size and still carries its accessibility description.
        if (!image) {
            image = Image::drawn(QSizeF(SymbolImage::side(13), SymbolImage::side(13)), true,
                                 [](QPainter&, const QRectF&) {});
        }
        image->setAccessibilityDescription(std::string(segments[i].first) + " Thumbnails");
        size_->setImage(std::move(image), i);
    }
    size_->setToolTip("Thumbnail Size");
    size_->setAccessibleName("Thumbnail Size");
    size_->setSelectedSegment(static_cast<int>(model_->tileSize()));
    return {{QStringLiteral("size"), size_, QStringLiteral("Thumbnail Size")},
            {QStringLiteral("search"), search_, QStringLiteral("Search")}};
}

void LibraryScreen::addFiles() {
    if (hooks_.addFiles) {
        hooks_.addFiles();
    }
}

// ---- Commands ----

bool LibraryScreen::respondsTo(const QString& name) const {
    // Names the viewer answers to are added to the screen's own while it is up.
    if (viewer() && viewer()->respondsTo(name)) {
        return true;
    }
    return name == u"toggleInspector:" || name == u"focusSearch:" || name == u"refresh:" ||
           name == u"openFocused:" || name == u"deselectAll:";
}

// Asks in the same order as perform(), the viewer first, so a command is judged by the one that
// would carry it out.
bool LibraryScreen::validate(const Command& command) const {
    if (viewer() && viewer()->respondsTo(command.name)) {
        return viewer()->validate(command);
    }
    if (command.name == u"focusSearch:") {
        // focusSearch() does nothing behind a viewer, so the command is disabled for that time.
        return !viewer();
    }
    if (command.name == u"toggleInspector:") {
        // A sender that is a QAction gets its check mark from the model each time the command is
        // validated; other senders are left alone.
        if (auto* action = qobject_cast<QAction*>(command.sender)) {
            action->setCheckable(true);
            action->setChecked(model_->inspectorShown());
        }
    }
    return true;
}

// A command the viewer answers goes to it and stops there, even if the screen knows the same name.
// A name neither knows does nothing.
void LibraryScreen::perform(const Command& command) {
    if (viewer() && viewer()->respondsTo(command.name)) {
        viewer()->perform(command);
        return;
    }
    if (command.name == u"toggleInspector:") {
        toggleInspector();
    } else if (command.name == u"focusSearch:") {
        focusSearch();
    } else if (command.name == u"refresh:") {
        (void)model_->query()->refetch();
    } else if (command.name == u"openFocused:") {
        openFocused();
    } else if (command.name == u"deselectAll:") {
        model_->clearSelection();
    }
}

void LibraryScreen::chooseTileSize(int index) {
    static constexpr LibraryTileSize sizes[] = {LibraryTileSize::small, LibraryTileSize::medium,
                                                LibraryTileSize::large};
    // An index outside the table, such as -1, leaves the size as it was.
    if (index >= 0 && index < 3) {
        model_->setTileSize(sizes[index]);
    }
}

void LibraryScreen::focusSearch() {
    if (viewer()) {
        return;
    }
    search_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces the former search.
    search_->selectAll();
}

void LibraryScreen::openFocused() {
    const auto& ids = model_->selection().ids;
    if (!ids.empty()) {
        openPhoto(ids.back());
    }
}

// ---- Search ----

void LibraryScreen::searchChanged(const QString& text) {
    if (text.isEmpty()) {
        // The clear button: at once, and nothing typed before it follows.
        endSearch();
        return;
    }
    // Each change cancels the wait of the one before, so the filter is applied after a pause in
    // typing: "sea" typed quickly searches once for "sea", not first for "s" and "se".
    if (searchTask_) {
        searchTask_->cancel();
    }
    searchTask_ = lifetime_.spawn([this, text = text.toStdString()]() -> Async<void> {
        // The second test catches a cancel that the sleep itself did not report, so an outdated
        // text doesn't reach the filter.
        if (co_await clock_.sleepReporting(searchDelay) == SleepEnd::cancelled || isCancelled()) {
            co_return;
        }
        // Read after the wait, so that changes made meanwhile to the filter's other fields are
        // kept.
        LibraryFilter filter = model_->filter();
        filter.search = text;
        model_->applyFilter(filter);
    });
}

// The waiting task is cancelled first, or it could put the old text back after the filter was
// cleared. The filter's other fields stay as they are.
void LibraryScreen::endSearch() {
    if (searchTask_) {
        searchTask_->cancel();
    }
    searchTask_.reset();
    LibraryFilter filter = model_->filter();
    filter.search.clear();
    model_->applyFilter(filter);
}

// ---- Observations ----

void LibraryScreen::syncSubtitle() {
    const LibraryScreenState state =
        model_->state(std::chrono::system_clock::now(), Text::TimeZone::current(), Text::Locale::current());
    std::optional<std::string> subtitle;
    // Until the query has a first page, showSubtitle() is given none.
    if (const auto& pages = model_->query()->pages(); pages && !pages->empty()) {
        subtitle = state.subtitle;
    }
    const int size = static_cast<int>(model_->tileSize());
    // The picker is made in toolbarEntries(), so it may not be there yet. Comparing first leaves
    // it alone when the change came from the picker itself.
    if (size_ && size_->selectedSegment() != size) {
        size_->setSelectedSegment(size);
    }
    showSubtitle(std::move(subtitle));
}

// Shows the photo's summary straight away and adds the detail or the failure once the store has
// it. With no inspected photo the panel is emptied.
void LibraryScreen::syncInspectorContent() {
    const std::optional<PhotoSummary> subject = model_->inspectedPhoto();
    if (!subject) {
        inspector_->setContent(std::nullopt);
        return;
    }
    const auto& store = model_->details();
    auto shown = store->inspect(subject->id, model_->inspectorShown());
    PhotoInspectorView::Content content;
    content.photo = *subject;
    // Having neither a detail nor a failure counts as loading too, so the panel doesn't look
    // finished before a load has begun. This is worked out before the two values are moved out of
    // `shown`.
    content.loadingDetail = store->isLoading(subject->id) || (!shown.detail && !shown.failure);
    content.detail = std::move(shown.detail);
    content.detailError = std::move(shown.failure);
    inspector_->setContent(std::move(content));
}

// Runs as an observation and again from appeared(). A route that gives no match stays pending for
// a later run.
void LibraryScreen::takePendingRoute() {
    const auto match = PhotoViewerModel::resolvePhotoRoute(hooks_.pendingRoute(), model_->photos());
    if (!match) {
        return;
    }
    // Cleared before the photo is opened, so a run that follows from opening it doesn't find the
    // same route again. An invalid route is cleared as well and opens nothing.
    hooks_.clearPendingRoute();
    switch (match->kind) {
    case PhotoRouteMatch::Kind::inLibrary:
        openPhoto(match->id);
        break;
    case PhotoRouteMatch::Kind::notLoaded:
        openUnloaded(match->id);
        break;
    case PhotoRouteMatch::Kind::invalid:
        break;
    }
}

// ---- Viewer ----

void LibraryScreen::openPhoto(std::int64_t id) {
    // With a viewer already up its photo is changed in place, and no second viewer is made.
    if (viewer() && currentViewer_) {
        currentViewer_->select(id);
        return;
    }
    // The viewer's callbacks hold the library model weakly, so an open viewer doesn't keep it
    // alive. Once the model is gone they give no photos and no count, and load nothing.
    std::weak_ptr<LibraryModel> weakModel = model_;
    auto viewer = std::make_shared<PhotoViewerModel>(
        id,
        [weakModel] {
            auto model = weakModel.lock();
            return model ? model->photos() : std::vector<PhotoSummary>{};
        },
        [weakModel]() -> std::optional<std::int64_t> {
            auto model = weakModel.lock();
            if (!model || !model->query()->pages() || model->query()->pages()->empty()) {
                return std::nullopt;
            }
            // The count the first page carries, not the number of photos loaded so far.
            return model->query()->pages()->front().totalCount;
        },
        [weakModel] {
            if (auto model = weakModel.lock()) {
                model->loadMore();
            }
        });
    presentViewer(std::move(viewer));
}

// Opens a photo that is not among the loaded ones by loading its detail first. The result is then
// looked for in order: the model's photos, the stored details, the stored failures.
void LibraryScreen::openUnloaded(std::int64_t id) {
    std::optional<Task<void>> load = model_->details()->load(id, true);
    lifetime_.spawn([this, id, load = std::move(load)]() mutable -> Async<void> {
        // A failed load throws nothing: the store keeps its failure, read below.
        if (load) {
            co_await *load;
        }
        // The library may have paged the photo in during the load. Then openPhoto() is used, whose
        // viewer draws on all the loaded photos instead of holding this one alone.
        const auto photos = model_->photos();
        if (std::any_of(photos.begin(), photos.end(), [id](const PhotoSummary& p) { return p.id == id; })) {
            openPhoto(id);
            co_return;
        }
        const auto& details = model_->details()->details();
        if (const auto found = details.find(id); found != details.end()) {
            presentViewer(std::make_shared<PhotoViewerModel>(found->second.photo));
            co_return;
        }
        const auto& failures = model_->details()->failures();
        if (const auto failed = failures.find(id); failed != failures.end()) {
            hooks_.reportFailure(failed->second);
        }
    });
}

// While the window or the screen is hidden the viewer waits in pendingViewer_ for appeared(); a
// later one made in that time replaces it.
void LibraryScreen::presentViewer(std::shared_ptr<PhotoViewerModel> viewer) {
    if (!window()->isVisible() || !isVisible()) {
        pendingViewer_ = std::move(viewer);
        return;
    }
    // Kept before `viewer` is moved into the controller below; openPhoto() and the selection hooks
    // read it from here.
    currentViewer_ = viewer;
    PhotoViewerHooks hooks = hooks_.viewer;
    // A pipeline set in the viewer's own hooks wins over the screen's.
    if (!hooks.pipeline) {
        hooks.pipeline = hooks_.pipeline;
    }
    auto* controller =
        new PhotoViewerController(std::move(viewer), model_->details(), std::move(hooks), this);
    controller->onClose.subscribe(
        lifetime_, whileStage(controller, [this](std::optional<std::int64_t> id) { closeViewer(id); }));
    controller->onChromeChange.subscribe(lifetime_, whileStage(controller, [this] { chromeChanged(); }));
    presentStage(controller, controller, viewerFadeIn);
    controller->root()->setFocus(Qt::OtherFocusReason);
}

// A repeated close finds no viewer and does nothing, so the grid isn't moved or focused twice.
void LibraryScreen::closeViewer(std::optional<std::int64_t> id) {
    if (!viewer()) {
        return;
    }
    // Dropped before the fade-out starts: openPhoto() tests this as well as viewer(), so a photo
    // opened meanwhile gets a new viewer and is not sent to the one that is leaving.
    currentViewer_.reset();
    dismissStage(viewerFadeOut);
    // The id given is the photo to bring into view in the grid, which may differ from the one the
    // viewer was opened with.
    if (id) {
        grid_->revealPhoto(*id);
    }
    if (window()->isVisible()) {
        focusGrid();
    }
}

// Needs a viewer to be up, as does toggleStagePanel(): both use viewer() directly.
void LibraryScreen::focusStage() {
    viewer()->root()->setFocus(Qt::OtherFocusReason);
}

void LibraryScreen::toggleStagePanel() {
    viewer()->toggleInspectorPanel();
}

// ---- Appearance ----

void LibraryScreen::setActive(bool active) {
    model_->active = active;
    if (active) {
        // Becoming active fetches again only what has gone stale; becoming inactive changes
        // nothing but the flag.
        model_->query()->refetchIfStale();
        model_->options()->refetchIfStale();
    }
}

void LibraryScreen::appeared() {
    if (pendingViewer_) {
        // The exchange empties pendingViewer_ before the call, so if presentViewer() has to put
        // the viewer back, it isn't wiped afterwards.
        presentViewer(std::exchange(pendingViewer_, nullptr));
    }
    // Comes after the waiting viewer, so a route to a loaded photo switches that viewer to it
    // instead of making another.
    takePendingRoute();
}

} // namespace korvane
