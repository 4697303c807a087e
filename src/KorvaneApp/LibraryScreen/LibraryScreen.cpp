#include "KorvaneApp/LibraryScreen/LibraryScreen.h"

#include "Concurrency/MainActor.h"
#include "Defaults/UserDefaults.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryGridController.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorView.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/SymbolImage.h"
#include "UI/WidgetFade.h"

#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace korvane {

// ---- Split ----

LibrarySplitController::LibrarySplitController(UserDefaults* defaults, QWidget* parent)
    : QWidget(parent)
    , defaults_(defaults ? *defaults : UserDefaults::standard())
    , split_(new QSplitter(Qt::Horizontal, this))
    , fold_(this) {
    split_->setObjectName(autosaveName);
    split_->setHandleWidth(1); // the thin divider
    split_->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = split_->sizes();
        if (sizes.size() > 1 && sizes[1] > 0) {
            inspectorWidth_ = sizes[1];
        }
        save();
    });
    fold_.onFrame = [this] { foldFrame(); };
}

void LibrarySplitController::setPanes(QWidget* grid, QWidget* inspector, bool collapsed) {
    inspector_ = inspector;
    collapsed_ = collapsed;
    grid->setMinimumWidth(gridMinimumWidth);
    inspector->setMinimumWidth(inspectorMinimumWidth);
    inspector->setMaximumWidth(inspectorMaximumWidth);
    split_->addWidget(grid);
    split_->addWidget(inspector);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    restoreWidth();
    inspector->setVisible(!collapsed);
    split_->setSizes({std::max(0, width() - inspectorWidth_), inspectorWidth_});
}

bool LibrarySplitController::inspectorCollapsed() const {
    return !inspector_ || collapsed_;
}

int LibrarySplitController::shownInspectorWidth() const {
    if (!inspector_ || inspector_->isHidden()) {
        return 0;
    }
    const QList<int> sizes = split_->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

void LibrarySplitController::setInspectorCollapsed(bool collapsed, bool animated) {
    if (!inspector_ || (collapsed_ == collapsed && !folding())) {
        return;
    }
    const int from = shownInspectorWidth();
    collapsed_ = collapsed;
    if (!animated) {
        fold_.remove("width");
        endFold();
        return;
    }
    // While it slides the pane may be narrower than it may be dragged to.
    inspector_->setMinimumWidth(0);
    inspector_->setVisible(true);
    placeDivider(from);
    Animation slide;
    slide.keyPath = "width";
    slide.from = {double(from)};
    slide.to = {collapsed ? 0.0 : double(inspectorWidth_)};
    slide.duration = foldDuration;
    slide.curve = foldCurve;
    fold_.add("width", std::move(slide));
}

void LibrarySplitController::foldFrame() {
    if (!inspector_) {
        return;
    }
    if (const auto width = fold_.presentation("width")) {
        placeDivider(static_cast<int>(std::lround(width->front())));
    } else if (inspector_->minimumWidth() == 0) {
        endFold(); // the slide has ended
    }
}

void LibrarySplitController::endFold() {
    inspector_->setMinimumWidth(inspectorMinimumWidth);
    inspector_->setVisible(!collapsed_);
    if (!collapsed_) {
        placeDivider(inspectorWidth_);
    }
    save();
}

void LibrarySplitController::placeDivider(int inspectorWidth) {
    split_->setSizes({std::max(0, split_->width() - inspectorWidth), inspectorWidth});
}

void LibrarySplitController::toggleInspector() {
    if (onToggleInspector) {
        onToggleInspector();
    }
}

void LibrarySplitController::save() {
    defaults_.setString(autosaveName, std::to_string(inspectorWidth_));
}

void LibrarySplitController::restoreWidth() {
    const auto saved = defaults_.stringValue(autosaveName);
    if (!saved) {
        return;
    }
    try {
        inspectorWidth_ = std::clamp(std::stoi(*saved), inspectorMinimumWidth, inspectorMaximumWidth);
    } catch (const std::exception&) {
        // Not a width: the default split.
    }
}

// ---- Root ----

LibraryRootView::LibraryRootView(QWidget* parent)
    : QWidget(parent) {
    // It holds the keyboard for the screen's commands and hands it on; it is no control Tab stops
    // at, or Tab would jump from it past the filter bar.
    setFocusPolicy(Qt::ClickFocus);
}

void LibraryRootView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Handing the focus on from inside its own change would confuse the window's focus chain.
    QTimer::singleShot(0, this, [this] {
        if (onFocus) {
            onFocus();
        }
    });
}

// ---- Screen ----

LibraryScreen::LibraryScreen(std::shared_ptr<LibraryModel> model, LibraryScreenHooks hooks, Clock& clock,
                             QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , hooks_(std::move(hooks))
    , clock_(clock)
    , root_(new LibraryRootView(this))
    , split_(new LibrarySplitController(hooks_.defaults, root_))
    , search_(new QLineEdit) {
    setObjectName("Library");
    setAccessibleName("Library");
    RemoteImagePipeline& pipeline = hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared();
    QPointer<LibraryScreen> weak(this);
    if (hooks_.selection) {
        LibrarySelectionHooks selection = *hooks_.selection;
        selection.open = [weak](std::int64_t id) {
            if (weak) {
                weak->openPhoto(id);
            }
        };
        selection.viewerShown = [weak] { return weak && weak->currentViewer_; };
        selection.viewerPhoto = [weak]() -> std::optional<std::int64_t> {
            if (!weak || !weak->currentViewer_) {
                return std::nullopt;
            }
            return weak->currentViewer_->currentID();
        };
        actions_ = new LibrarySelectionActions(model_, std::move(selection), this);
        hooks_.selectionActions = actions_->barActions();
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

    grid_->onOpen = [weak](std::int64_t id) {
        if (weak) {
            weak->openPhoto(id);
        }
    };
    grid_->contextMenu = [weak]() -> QMenu* {
        return weak && weak->hooks_.contextMenu ? weak->hooks_.contextMenu() : nullptr;
    };
    inspector_->onOpenJourney = [weak](std::int64_t id) {
        if (weak) {
            weak->hooks_.showRoute(ScreenRoute::journey(std::to_string(id)));
        }
    };
    inspector_->onRetryDetail = [weak] {
        if (!weak) {
            return;
        }
        const auto& ids = weak->model_->selection().ids;
        if (!ids.empty()) {
            (void)weak->model_->details()->load(ids.back(), true);
        }
    };
    split_->setPanes(grid_, inspector_, !model_->inspectorShown());
    split_->onToggleInspector = [weak] {
        if (weak) {
            weak->toggleInspector();
        }
    };
    root_->onFocus = [weak] {
        if (weak) {
            weak->focusContent();
        }
    };
    auto* layout = new QHBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);

    search_->setPlaceholderText("Search photos");
    search_->setAccessibleName("Search photos");
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(220);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { searchChanged(text); });

    const auto observe = [&](void (LibraryScreen::*step)()) {
        observers_.emplace_back([weak, step] {
            if (weak) {
                (weak.data()->*step)();
            }
        });
    };
    observe(&LibraryScreen::syncSubtitle);
    observe(&LibraryScreen::syncInspectorContent);
    observe(&LibraryScreen::syncInspectorVisibility);
    observe(&LibraryScreen::takePendingRoute);
}

LibraryScreen::~LibraryScreen() {
    *alive_ = false;
    observers_.clear();
    if (searchTask_) {
        searchTask_->cancel();
    }
}

// ---- Chrome ----

std::vector<ToolbarItem*> LibraryScreen::toolbarItems() {
    if (viewer_) {
        return viewer_->toolbarItems();
    }
    makeToolbarItems();
    return items_;
}

std::optional<QString> LibraryScreen::chromeTitle() const {
    if (viewer_) {
        return viewer_->chromeTitle().value_or(QStringLiteral("Library"));
    }
    return QStringLiteral("Library");
}

std::optional<QString> LibraryScreen::chromeSubtitle() const {
    if (viewer_) {
        return viewer_->chromeSubtitle();
    }
    return subtitle_ ? std::optional(QString::fromStdString(*subtitle_)) : std::nullopt;
}

void LibraryScreen::makeToolbarItems() {
    if (!items_.empty()) {
        return;
    }
    QPointer<LibraryScreen> weak(this);
    // The flexible space puts the items at the window's trailing edge.
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    size_ = new SegmentedPicker({"", "", ""}, SegmentedPicker::TrackingMode::selectOne,
                                [weak](SegmentedPicker& picker) {
                                    if (weak) {
                                        weak->chooseTileSize(picker.selectedSegment());
                                    }
                                });
    static constexpr std::pair<const char*, const char*> segments[] = {
        {"Small", "square.grid.4x3.fill"}, {"Medium", "square.grid.3x3"}, {"Large", "square.grid.2x2"}};
    for (int i = 0; i < 3; ++i) {
        std::optional<Image> image = SymbolImage::named(segments[i].second, 13);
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
    const auto button = &ToolbarSymbolButton::bordered;
    auto* add = button("plus", "Add Files", "Add Files… (Ctrl+O)");
    connect(add, &QToolButton::clicked, this, [this] {
        if (hooks_.addFiles) {
            hooks_.addFiles();
        }
    });
    auto* toggle = button("sidebar.trailing", "Inspector", "Show or Hide the Inspector (Ctrl+I)");
    connect(toggle, &QToolButton::clicked, this, [this] { toggleInspector(); });
    items_ = {new ToolbarItem("flexibleSpace", space, this),
              new ToolbarItem("korvane.library.size", size_, this),
              new ToolbarItem("korvane.library.search", search_, this),
              new ToolbarItem("korvane.library.addFiles", add, this),
              new ToolbarItem("korvane.library.inspector", toggle, this)};
    items_[1]->setText("Thumbnail Size");
    items_[2]->setText("Search");
    items_[3]->setText("Add Files");
    items_[4]->setText("Inspector");
}

// ---- Commands ----

bool LibraryScreen::respondsTo(const QString& name) const {
    if (viewer_ && viewer_->respondsTo(name)) {
        return true;
    }
    return name == u"toggleInspector:" || name == u"focusSearch:" || name == u"refresh:" ||
           name == u"openFocused:" || name == u"deselectAll:";
}

bool LibraryScreen::validate(const Command& command) const {
    if (viewer_ && viewer_->respondsTo(command.name)) {
        return viewer_->validate(command);
    }
    if (command.name == u"focusSearch:") {
        return !viewer_;
    }
    if (command.name == u"toggleInspector:") {
        if (auto* action = qobject_cast<QAction*>(command.sender)) {
            action->setCheckable(true);
            action->setChecked(model_->inspectorShown());
        }
    }
    return true;
}

void LibraryScreen::perform(const Command& command) {
    if (viewer_ && viewer_->respondsTo(command.name)) {
        viewer_->perform(command);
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
    if (index >= 0 && index < 3) {
        model_->setTileSize(sizes[index]);
    }
}

void LibraryScreen::toggleInspector() {
    if (viewer_) {
        viewer_->toggleInspectorPanel();
        return;
    }
    // A folded inspector opens, an open one folds, whatever an animation left half done.
    model_->setInspectorShown(split_->inspectorCollapsed());
    syncInspectorVisibility();
}

void LibraryScreen::focusSearch() {
    if (viewer_) {
        return;
    }
    search_->setFocus(Qt::ShortcutFocusReason);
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
    if (searchTask_) {
        searchTask_->cancel();
    }
    std::weak_ptr<bool> alive = alive_;
    searchTask_ = spawn(
        MainActor::executor(), [this, alive, &clock = clock_, text = text.toStdString()]() -> Async<void> {
            if (co_await clock.sleepReporting(searchDelay) == SleepEnd::cancelled || isCancelled()) {
                co_return;
            }
            auto live = alive.lock();
            if (!live || !*live) {
                co_return;
            }
            LibraryFilter filter = model_->filter();
            filter.search = text;
            model_->applyFilter(filter);
        });
}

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
    if (const auto& pages = model_->query()->pages(); pages && !pages->empty()) {
        subtitle = state.subtitle;
    }
    const int size = static_cast<int>(model_->tileSize());
    if (size_ && size_->selectedSegment() != size) {
        size_->setSelectedSegment(size);
    }
    if (subtitle != subtitle_) {
        subtitle_ = std::move(subtitle);
        if (!viewer_) {
            chromeChanged();
        }
    }
}

void LibraryScreen::syncInspectorContent() {
    const std::optional<PhotoSummary> subject = model_->inspectedPhoto();
    if (!subject) {
        inspector_->setContent(std::nullopt);
        return;
    }
    const auto& store = model_->details();
    const std::int64_t id = subject->id;
    const auto& details = store->details();
    const auto& failures = store->failures();
    const auto detail = details.find(id);
    const auto failure = failures.find(id);
    const bool stored = detail != details.end();
    const bool failed = failure != failures.end();
    // Nothing is fetched for a folded inspector: it loads when it opens.
    if (!stored && !failed && !store->isLoading(id) && model_->inspectorShown()) {
        (void)store->load(id);
    }
    PhotoInspectorView::Content content;
    content.photo = *subject;
    if (stored) {
        content.detail = detail->second;
    }
    content.loadingDetail = store->isLoading(id) || (!stored && !failed);
    if (failed) {
        content.detailError = failure->second;
    }
    inspector_->setContent(std::move(content));
}

void LibraryScreen::syncInspectorVisibility() {
    const bool shown = model_->inspectorShown();
    if (split_->inspectorCollapsed() == shown) {
        split_->setInspectorCollapsed(!shown, motionAllowed(this));
    }
}

void LibraryScreen::takePendingRoute() {
    const auto match = PhotoViewerModel::resolvePhotoRoute(hooks_.pendingRoute(), model_->photos());
    if (!match) {
        return;
    }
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
    if (viewer_ && currentViewer_) {
        currentViewer_->select(id);
        return;
    }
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
            return model->query()->pages()->front().totalCount;
        },
        [weakModel] {
            if (auto model = weakModel.lock()) {
                model->loadMore();
            }
        });
    presentViewer(std::move(viewer));
}

void LibraryScreen::openUnloaded(std::int64_t id) {
    std::optional<Task<void>> load = model_->details()->load(id, true);
    std::weak_ptr<bool> alive = alive_;
    spawn(MainActor::executor(), [this, alive, id, load = std::move(load)]() mutable -> Async<void> {
        if (load) {
            try {
                co_await *load;
            } catch (...) {
                // The store keeps the failure; it is read below.
            }
        }
        auto live = alive.lock();
        if (!live || !*live) {
            co_return;
        }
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

void LibraryScreen::presentViewer(std::shared_ptr<PhotoViewerModel> viewer) {
    if (!window()->isVisible() || !isVisible()) {
        pendingViewer_ = std::move(viewer);
        return;
    }
    if (viewer_) {
        // Replaced: it goes once whatever asked for the new one has returned.
        viewer_->hide();
        viewer_->deleteLater();
    }
    currentViewer_ = viewer;
    PhotoViewerHooks hooks = hooks_.viewer;
    if (!hooks.pipeline) {
        hooks.pipeline = hooks_.pipeline;
    }
    auto* controller =
        new PhotoViewerController(std::move(viewer), model_->details(), std::move(hooks), this);
    QPointer<LibraryScreen> weak(this);
    // A viewer that is fading out after its close is no longer the one it could close.
    controller->onClose =
        [weak, self = QPointer<PhotoViewerController>(controller)](std::optional<std::int64_t> id) {
            if (weak && self && weak->viewer_ == self) {
                weak->closeViewer(id);
            }
        };
    controller->onChromeChange = [weak] {
        if (weak && weak->viewer_) {
            weak->chromeChanged();
        }
    };
    controller->setGeometry(rect());
    controller->raise();
    viewer_ = controller;
    // Pictured over the grid before the window turns dark for the stage.
    fadeWidget(controller, FadeDirection::in, viewerFadeIn);
    stageChrome_.enter(this);
    chromeChanged();
    controller->root()->setFocus(Qt::OtherFocusReason);
}

void LibraryScreen::closeViewer(std::optional<std::int64_t> id) {
    if (!viewer_) {
        return;
    }
    PhotoViewerController* old = viewer_.data();
    viewer_.clear();
    currentViewer_.reset();
    // Pictured while the window still has the stage's dark look, and hidden at once: the keys
    // typed while it fades are the grid's, so the grid is ready for them from the start. The
    // viewer may be inside its own close callback: it goes once that has returned.
    fadeWidget(old, FadeDirection::out, viewerFadeOut, [old = QPointer<PhotoViewerController>(old)] {
        if (old) {
            old->deleteLater();
        }
    });
    stageChrome_.restore(this);
    chromeChanged();
    if (id) {
        grid_->revealPhoto(*id);
    }
    if (window()->isVisible()) {
        grid_->collectionView()->setFocus(Qt::OtherFocusReason);
    }
}

void LibraryScreen::focusContent() {
    if (viewer_) {
        viewer_->root()->setFocus(Qt::OtherFocusReason);
    } else {
        grid_->collectionView()->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Appearance ----

void LibraryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->active = true;
    model_->query()->refetchIfStale();
    model_->options()->refetchIfStale();
    if (pendingViewer_) {
        presentViewer(std::exchange(pendingViewer_, nullptr));
    } else if (viewer_) {
        stageChrome_.enter(this);
    }
    takePendingRoute();
}

void LibraryScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stageChrome_.restore(this);
    model_->active = false;
}

void LibraryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    root_->setGeometry(rect());
    if (viewer_) {
        viewer_->setGeometry(rect());
    }
}

} // namespace korvane
