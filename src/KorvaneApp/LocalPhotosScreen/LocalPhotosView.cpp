/*
 * Runs the local photos screen: folder bar, notices, photo grid, folder drops and the detail view
 * laid over the list. State flows one way: sync() reads the service, the pager and the commands
 * under an Observing, reloads the pager when the folder or the revision has changed, and then
 * render() and renderContent() bring the widgets into line. User actions go the other way, mostly
 * through commands_, whose results come back as observed state. While detail_ is set, the toolbar
 * items, the drops, the keyboard focus and the menu command behave differently, so it has to be
 * set or cleared before the next render.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosView.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Desktop/FileManager.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailNavigation.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViews.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "UI/Alerts.h"
#include "UI/Appearance.h"
#include "UI/FileChooser.h"
#include "UI/RunFileChooser.h"
#include "UI/SystemColor.h"
#include "UI/WidgetFade.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The rounded panel behind the header row.
class HeaderPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The half-pixel inset centres the 1-pixel outline on whole pixels; on the bare rectangle its
    // outer half would fall outside the widget and be clipped.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Brand::border().resolve(this), 1));
        painter.setBrush(Brand::surface().resolve(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

// pager_ is built from the member service_, because the parameter has already been moved from;
// service_ therefore has to be declared before pager_. In the body, list_ comes before the bar,
// the notices and the content, which are its children. The Observing is made last, since sync()
// uses the pager, the commands, the buttons, the notices and the grid.
LocalPhotosView::LocalPhotosView(LocalPhotosShell shell, std::shared_ptr<LocalCatalogService> service,
                                 LocalTileImages images, LocalPhotosDetailAndPreview hooks, QWidget* parent)
    : QWidget(parent)
    , shell_(std::move(shell))
    , service_(std::move(service))
    , hooks_(std::move(hooks))
    , pager_(std::make_shared<LocalPhotoPager>(service_)) {
    setObjectName("LocalPhotosScreen");
    setAcceptDrops(true);
    // It holds the keyboard for the screen's commands; it is no control Tab stops at.
    setFocusPolicy(Qt::ClickFocus);

    commands_ = std::make_unique<LocalPhotosCommands>(
        catalogOperations(), LocalPhotosCommands::Shell{shell_.report, shell_.showUploads}, userPrompts());
    makeHeaderButtons();
    list_ = new QWidget(this);
    makeFolderBar();
    makeNotices();
    QWidget* contentHolder = makeContent(std::move(images));
    layOut(contentHolder);
    followGrid();
    applyColours();
    observing_ = std::make_unique<Observing>([this] { sync(); });
}

// What the commands do to the catalog, while it exists.
LocalPhotosCommands::Operations LocalPhotosView::catalogOperations() const {
    // The operations hold the catalog weakly, so they do not keep it alive. Once one runs, the
    // locked pointer lives in its coroutine frame and holds the catalog until the awaited call
    // returns. With the catalog gone, an operation finishes without doing anything.
    std::weak_ptr<LocalCatalogService> weakService = service_;
    LocalPhotosCommands::Operations operations;
    operations.addFolder = [weakService](std::string path) -> Async<void> {
        if (auto catalog = weakService.lock()) {
            co_await catalog->addFolder(std::move(path));
        }
    };
    operations.selectFolder = [weakService](std::string id) -> Async<void> {
        if (auto catalog = weakService.lock()) {
            co_await catalog->selectFolder(std::move(id));
        }
    };
    operations.scanFolder = [weakService](std::string id) -> Async<void> {
        if (auto catalog = weakService.lock()) {
            co_await catalog->scanFolder(std::move(id));
        }
    };
    operations.forgetFolder = [weakService](std::string id) -> Async<void> {
        if (auto catalog = weakService.lock()) {
            co_await catalog->forgetFolder(std::move(id));
        }
    };
    operations.queueFolder = [weakService](std::string id) -> Async<void> {
        if (auto catalog = weakService.lock()) {
            co_await catalog->queueFolder(std::move(id));
        }
    };
    operations.queueImages = [weakService](std::vector<std::string> ids) -> Async<void> {
        if (auto catalog = weakService.lock()) {
            co_await catalog->queueSelection(std::move(ids));
        }
    };
    // Without a catalog the two queries answer "no scan" and "no folder".
    operations.scanRunning = [weakService] {
        auto catalog = weakService.lock();
        return catalog && catalog->scan().isActive();
    };
    operations.selectedFolderId = [weakService]() -> std::optional<std::string> {
        auto catalog = weakService.lock();
        return catalog ? catalog->selectedFolderId() : std::nullopt;
    };
    operations.carryOut = [catalog = service_.get()](std::function<Async<void>()> work) {
        return catalog->carryOut(std::move(work));
    };
    return operations;
}

// What the commands ask the user.
LocalPhotosCommands::Prompts LocalPhotosView::userPrompts() {
    LocalPhotosCommands::Prompts prompts;
    // No value stands for every way of not choosing: no window to attach to, a dismissed chooser
    // or an empty choice. After the await only locals are read, so the coroutine does not reach
    // back into the screen.
    prompts.chooseFolder = [this]() -> Async<std::optional<std::string>> {
        if (!window()) {
            co_return std::nullopt;
        }
        FileChooserOptions options;
        options.title = QStringLiteral("Choose a photo folder");
        options.canChooseFiles = false;
        options.canChooseFolders = true;
        options.allowsMultipleSelection = false;
        auto chosen = co_await runFileChooser(std::move(options), window());
        if (!chosen || chosen->isEmpty()) {
            co_return std::nullopt;
        }
        co_return chosen->front().toStdString();
    };
    prompts.confirmForget = [this](std::string name) -> Async<bool> {
        AlertOptions alert;
        alert.style = AlertOptions::Style::warning;
        alert.message = QStringLiteral("Forget folder?");
        alert.informativeText = QString::fromStdString(
            "\u201c" + name +
            "\u201d will be removed from this library. Source photos remain on your device.");
        // The answer is an index into this list: `cancelIndex` and the test for 0 below both
        // depend on the order of the buttons.
        alert.buttons = {QStringLiteral("Forget folder"), QStringLiteral("Cancel")};
        alert.firstIsDestructive = true;
        alert.cancelIndex = 1;
        alert.returnChoosesCancel = true;
        const int answer = co_await runAlert(std::move(alert), window());
        // Only the first button confirms; whatever else comes back leaves the folder in the
        // catalog.
        co_return answer == 0;
    };
    prompts.showInFiles = [](const std::vector<std::string>& paths) {
        return Desktop::showInFileManager(paths);
    };
    return prompts;
}

// The buttons the screen puts in the window's toolbar.
void LocalPhotosView::makeHeaderButtons() {
    // The leading space belongs to the drawn title alone, so the accessible name is set separately
    // without it.
    addFolderButton_ = new PillButton(" Add Folder\u2026", "folder.badge.plus", PillButton::Tone::secondary);
    addFolderButton_->setAccessibleName("Add Folder\u2026");
    addAllButton_ = new PillButton("Add All to Upload", "square.and.arrow.up", PillButton::Tone::primary);
    connect(addFolderButton_, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    connect(addAllButton_, &QAbstractButton::clicked, this, [this] { uploadAll(); });
}

// The folder bar over the grid: the folder chooser, its path, Rescan and Forget.
void LocalPhotosView::makeFolderBar() {
    toolbarPanel_ = new HeaderPanel(list_);
    auto* row = new QHBoxLayout(toolbarPanel_);
    row->setContentsMargins(12, 8, 10, 8);
    row->setSpacing(8);
    auto* folderLabel = new QLabel("Folder", toolbarPanel_);
    folderLabel_ = folderLabel;
    folderLabel->setFont(Brand::font(13, FontWeight::medium()).qfont());
    folderPopUp_ = new ChipPopUpButton(false, toolbarPanel_);
    folderPopUp_->setAccessibleName("Folder");
    pathLabel_ = new QLabel(toolbarPanel_);
    pathLabel_->setFont(Brand::font(11, FontWeight::regular()).qfont());
    // The path's own width is ignored in the layout: a long path is cut to the space left over and
    // does not force the window wider.
    pathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rescanButton_ = new PillButton("Rescan", "arrow.clockwise", PillButton::Tone::secondary,
                                   PillButton::Size::regular, toolbarPanel_);
    rescanButton_->setToolTip("Rescan (Ctrl+R)");
    forgetButton_ = new PillButton("Forget", "trash", PillButton::Tone::secondary, PillButton::Size::regular,
                                   toolbarPanel_);
    forgetButton_->setToolTip("Forget this catalog without deleting source photos");
    row->addWidget(folderLabel);
    row->addSpacing(2);
    row->addWidget(folderPopUp_);
    row->addWidget(pathLabel_, 1);
    row->addSpacing(8);
    row->addWidget(rescanButton_);
    row->addWidget(forgetButton_);
    connect(rescanButton_, &QAbstractButton::clicked, this, [this] { rescan(); });
    connect(forgetButton_, &QAbstractButton::clicked, this, [this] { forget(); });
    // `activated` comes from the user's choice and not from setCurrentIndex(), so render() can set
    // the index without selecting a folder again. It also comes when the current folder is chosen
    // once more.
    connect(folderPopUp_, &QComboBox::activated, this, [this](int index) {
        const QString id = folderPopUp_->itemData(index).toString();
        if (!id.isEmpty()) {
            commands_->selectFolder(id.toStdString());
        }
    });
}

// Both notices start hidden; render() decides on each pass whether they show.
void LocalPhotosView::makeNotices() {
    scanNotice_ = new LocalNoticeView(list_);
    errorNotice_ = new LocalNoticeView(list_);
    scanNotice_->hide();
    errorNotice_->hide();
    errorNotice_->setObjectName("LocalErrorNotice");
    scanNotice_->setObjectName("LocalScanNotice");
}

// The stack of what the list shows below its notices: nothing, a state, the skeleton or the grid.
QWidget* LocalPhotosView::makeContent(LocalTileImages images) {
    auto* contentHolder = new QWidget(list_);
    content_ = new QStackedLayout(contentHolder);
    blank_ = new QWidget(contentHolder);
    stateHolder_ = new QWidget(contentHolder);
    // The layout installs itself on stateHolder_; renderContent() later adds the state view to it.
    new QVBoxLayout(stateHolder_);
    stateHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    // The skeleton lies where the grid's first tiles will: 4 below the top, 32 in from the sides.
    auto* skeletonHolder = new QWidget(contentHolder);
    skeleton_ = new LocalSkeletonView(skeletonHolder);
    auto* skeletonInsets = new QVBoxLayout(skeletonHolder);
    skeletonInsets->setContentsMargins(static_cast<int>(LocalGridMetrics::sideInset),
                                       static_cast<int>(LocalGridMetrics::topInset),
                                       static_cast<int>(LocalGridMetrics::sideInset), 0);
    skeletonInsets->addWidget(skeleton_);
    grid_ = new LocalPhotoGridView(std::move(images), contentHolder);
    // The order of these four is a contract: renderContent() casts LocalPhotosContent to the
    // stack's index, so index 0 is the blank page, 1 the state, 2 the skeleton and 3 the grid.
    // Adding or moving a page means changing the enumeration as well.
    content_->addWidget(blank_);
    content_->addWidget(stateHolder_);
    content_->addWidget(skeletonHolder);
    content_->addWidget(grid_);
    return contentHolder;
}

void LocalPhotosView::layOut(QWidget* contentHolder) {
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(16);
    auto* header = new QVBoxLayout();
    header->setContentsMargins(32, 0, 32, 0);
    header->setSpacing(16);
    header->addWidget(toolbarPanel_);
    header->addWidget(scanNotice_);
    header->addWidget(errorNotice_);
    column->addLayout(header);
    // The content takes the height that is left, so a notice that appears shortens the grid and
    // does not cover it.
    column->addWidget(contentHolder, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(list_);
    // Made last: it lies above the list, and above a detail once it shows.
    dropOverlay_ = new LocalDropOverlayView(this);
}

// The subscriptions are tied to lifetime_, as are the page loads started here. The load task
// captures the pager itself and not the screen.
void LocalPhotosView::followGrid() {
    grid_->onOpen.subscribe(lifetime_, [this](const LocalImageSummary& image) { openDetail(image); });
    grid_->onPreviewWindow.subscribe(
        lifetime_, [this](const LocalImageSummary& image, bool toggle) { presentPreview(image, toggle); });
    grid_->onSelectionChange.subscribe(lifetime_, [this] { followSelection(); });
    grid_->onAddToUpload.subscribe(
        lifetime_, [this](const std::vector<LocalImageSummary>& images) { commands_->addToUpload(images); });
    grid_->onShowInFiles.subscribe(
        lifetime_, [this](const std::vector<LocalImageSummary>& images) { commands_->showInFiles(images); });
    grid_->onLoadMore.subscribe(lifetime_, [this] {
        lifetime_.spawn([pager = pager_]() -> Async<void> { co_await pager->loadMore(); });
    });
}

LocalPhotosView::~LocalPhotosView() = default;

// The items are made on the first call and the same ones are returned afterwards. render()
// addresses them by position, so Add Folder has to stay first and Add All second.
std::vector<ToolbarItem*> LocalPhotosView::toolbarItems() {
    if (items_.empty()) {
        items_.push_back(new ToolbarItem("localPhotos.addFolder", addFolderButton_, this));
        items_.push_back(new ToolbarItem("localPhotos.addAll", addAllButton_, this));
    }
    return items_;
}

// Nothing is returned to the caller: the outcome shows in the pager's images, pending flag and
// error, which sync() observes.
void LocalPhotosView::loadPager(std::optional<std::string> folderId) {
    lifetime_.spawn([pager = pager_, folderId = std::move(folderId)]() -> Async<void> {
        co_await pager->load(folderId);
    });
}

// The discarded reads register these values with the Observing, so a change in one of them runs
// sync() again even if the branches below did not look at it this time. A new value that the
// screen draws from needs its read here too.
void LocalPhotosView::sync() {
    const auto selected = service_->selectedFolder();
    const auto revision = service_->revision();
    (void)service_->scan();
    (void)service_->folders();
    (void)service_->catalogError();
    (void)service_->isLoaded();
    (void)pager_->images();
    (void)pager_->totalCount();
    (void)pager_->isPending();
    (void)pager_->loadingMore();
    (void)pager_->error();
    (void)pager_->folderId();
    (void)commands_->busy();
    (void)commands_->actionError();
    const std::optional<std::string> selectedId = selected ? std::optional(selected->id) : std::nullopt;
    // pagerFolder_ is empty until the first load has been asked for, so the first pass loads
    // whatever the selection is. After that a load starts only for another folder or another
    // revision: going from revision 7 to 8 in the same folder reloads once.
    if (!pagerFolder_ || *pagerFolder_ != selectedId) {
        // Both marks are stored before the load starts. The pager's own changes bring sync() back,
        // and it has to find them equal or it would start the load again.
        pagerFolder_ = selectedId;
        shownRevision_ = revision;
        loadPager(selectedId);
    } else if (!shownRevision_ || *shownRevision_ != revision) {
        shownRevision_ = revision;
        loadPager(selectedId);
    }
    refreshPresenceOnce();
    render();
}

// Asks the catalog at most once per folder and showing of the screen which photos are already in
// Korvane. showEvent() and closeDetail() clear refreshedFolders_ and so allow another check. A
// folder that was never scanned, a running scan or an open detail puts the check off without
// marking the folder, so a later sync() can still start it.
void LocalPhotosView::refreshPresenceOnce() {
    const auto folder = service_->selectedFolder();
    if (detail_ || !folder || !folder->lastScannedAt || service_->scan().isActive()) {
        return;
    }
    const auto& scan = service_->scan();
    // A scan that has just completed for this folder counts as its check, so no separate one
    // follows.
    if (scan.phase == LocalScanPhase::complete && scan.folderId == folder->id) {
        refreshedFolders_.insert(folder->id);
        return;
    }
    // insert() reports false when the id was already there. The mark is made before the work
    // starts, so the syncs that run during the check do not start a second one.
    if (!refreshedFolders_.insert(folder->id).second) {
        return;
    }
    // The catalog's own check: it goes on when the screen goes meanwhile.
    service_->carryOut([catalog = service_.get(), id = folder->id]() -> Async<void> {
        try {
            co_await catalog->refreshPresence(id, true);
        } catch (const CancellationError&) {
            // Cancellation is passed on, so the catalog's task ends as cancelled and not as done.
            // Its handler has to stand before the catch-all, which would otherwise swallow it.
            throw;
        } catch (...) {
            // The catalog logs it; the screen shows nothing.
        }
    });
}

// Brings the widgets into line with the present state and can be run again at any time: sync(),
// openDetail() and the quiet-check timer all call it. What is costly or would disturb the user is
// therefore compared first and changed only when it differs.
void LocalPhotosView::render() {
    const auto folder = service_->selectedFolder();
    const auto locale = Text::Locale::current();
    const bool blocked = commands_->blocked();
    const bool scanning = service_->scan().isActive();
    addFolderButton_->setEnabled(!blocked);
    // The toolbar shows its items' widgets itself: their actions say whether they show.
    const auto items = toolbarItems();
    items[0]->setVisible(!detail_);
    items[1]->setVisible(folder.has_value() && !detail_);
    if (folder) {
        addAllButton_->setEnabled(folder->eligibleCount > 0 && !blocked);
        addAllButton_->setToolTip(QString::fromStdString(localAddAllTooltip(*folder).value_or("")));
    }
    std::optional<QString> subtitle;
    if (folder) {
        subtitle = QString::fromStdString(localPhotosSubtitle(*folder, locale));
    }
    // chromeChanged() is called only when the text differs, because render() also runs for each
    // step of a scan. No folder is a state of its own here, distinct from an empty subtitle.
    if (subtitle != subtitle_) {
        subtitle_ = subtitle;
        chromeChanged();
    }
    const auto& folders = service_->folders();
    toolbarPanel_->setVisible(!folders.empty());

    // The list is rebuilt only when the number of folders, a title or an id differs, so an
    // ordinary render leaves a list the user has open alone.
    bool same = folderPopUp_->count() == static_cast<int>(folders.size());
    for (int i = 0; same && i < folderPopUp_->count(); ++i) {
        const auto& f = folders[static_cast<std::size_t>(i)];
        same = folderPopUp_->itemText(i).toStdString() == localFolderPopUpTitle(f, locale) &&
               folderPopUp_->itemData(i).toString().toStdString() == f.id;
    }
    if (!same) {
        // Clearing and refilling moves the current index, and the first item added to an empty
        // combo box becomes current by itself. Listeners must not hear of these steps; the real
        // selection is set in the block below.
        const QSignalBlocker blocker(folderPopUp_);
        folderPopUp_->clear();
        for (const auto& f : folders) {
            folderPopUp_->addItem(QString::fromStdString(localFolderPopUpTitle(f, locale)),
                                  QString::fromStdString(f.id));
            folderPopUp_->setItemData(folderPopUp_->count() - 1, QString::fromStdString(f.path),
                                      Qt::ToolTipRole);
        }
    }
    {
        const QSignalBlocker blocker(folderPopUp_);
        // -1 leaves the combo box without a selection, which covers both no selected folder and
        // one that is not in the list.
        int index = -1;
        for (int i = 0; folder && i < static_cast<int>(folders.size()); ++i) {
            if (folders[static_cast<std::size_t>(i)].id == folder->id) {
                index = i;
                break;
            }
        }
        folderPopUp_->setCurrentIndex(index);
    }
    pathLabel_->setText(folder ? QString::fromStdString(folder->path) : QString());
    pathLabel_->setToolTip(folder ? QString::fromStdString(folder->path) : QString());
    rescanButton_->setEnabled(!blocked && folder);
    forgetButton_->setEnabled(!blocked && folder);

    const auto& scan = service_->scan();
    // A short presence check should not flash the notice. It stays quiet only while the notice is
    // hidden and the grace period has not run out; a scan that reaches this phase with its notice
    // already up keeps it. isHidden() is used because it tells whether the notice itself was
    // hidden, whatever its parents do.
    const bool quietCheck = scanning && scan.phase == LocalScanPhase::checkingKorvane &&
                            scanNotice_->isHidden() && !quietCheckLong_;
    // An unfinished, uncancelled wait means the timer is already running, so repeated renders
    // during one check do not start more of them.
    const bool waiting = quietCheckWait_ && !quietCheckWait_.isFinished() && !quietCheckWait_.isCancelled();
    if (quietCheck && !waiting) {
        quietCheckWait_ = lifetime_.spawn([this]() -> Async<void> {
            // A cancelled wait means that the check ended within the grace period or the screen
            // went, so neither the flag nor the widgets are touched. If the sleep runs its full
            // time, the flag is set, the next render no longer counts the check as quiet and the
            // notice appears.
            if (co_await service_->clock().sleepReporting(quietCheckGrace) == SleepEnd::cancelled) {
                co_return;
            }
            quietCheckLong_ = true;
            render();
        });
    }
    if (scanning && !quietCheck) {
        scanNotice_->showProgress(localScanNoticeTitle(scan.phase).value_or(""),
                                  LocalPhotosText::scanProgress(scan, locale));
        scanNotice_->show();
    } else {
        scanNotice_->hide();
    }
    // With no scan running, the timer and the flag are reset, so the next check gets a full grace
    // period of its own.
    if (!scanning) {
        quietCheckWait_.cancel();
        quietCheckLong_ = false;
    }
    if (auto error = localErrorNoticeText(commands_->actionError(), service_->scan())) {
        errorNotice_->showError(*error);
        errorNotice_->show();
    } else {
        errorNotice_->hide();
    }
    renderContent();
}

// Gathers what the choice depends on, lets chooseLocalPhotosContent() pick one of the four pages
// and then applies it: state view first, then the grid's data, then the page switch and the focus.
void LocalPhotosView::renderContent() {
    LocalPhotosContentInputs in;
    in.catalogError = service_->catalogError();
    in.isLoaded = service_->isLoaded();
    in.selectedFolderId = service_->selectedFolderId();
    in.pagerError = pager_->error();
    in.pagerEmpty = pager_->images().empty();
    in.pagerPending = pager_->isPending();
    in.pagerFolderId = pager_->folderId();
    // The folder id is tested for a value first, because two empty optionals compare equal: a scan
    // without a folder would otherwise match having no selection.
    in.scanningSelected = service_->scan().isActive() && service_->scan().folderId &&
                          service_->scan().folderId == service_->selectedFolderId();
    const auto choice = chooseLocalPhotosContent(in);
    // The state view is rebuilt only when its content changes, so its button survives ordinary
    // renders with its focus and pressed look. hasShownState_ covers the first time, when the
    // wanted state might equal the default-built shownState_.
    if (choice.content == LocalPhotosContent::state && (!hasShownState_ || !(choice.state == shownState_))) {
        shownState_ = choice.state;
        hasShownState_ = true;
        delete stateView_;
        PillButton* button = nullptr;
        if (choice.state.buttonVisible) {
            button = new PillButton(
                choice.state.buttonTitle,
                choice.state.buttonSymbol.empty() ? std::nullopt : std::optional(choice.state.buttonSymbol),
                choice.state.buttonPrimary ? PillButton::Tone::primary : PillButton::Tone::secondary);
            // The handler takes its own copy of the action, since `choice` is gone by the time the
            // button is clicked.
            const auto action = choice.state.action;
            connect(button, &QAbstractButton::clicked, this, [this, action] {
                switch (action) {
                case LocalStateContent::Action::retryOpen:
                    service_->retryOpen();
                    break;
                case LocalStateContent::Action::chooseFolder:
                    chooseFolder();
                    break;
                case LocalStateContent::Action::reloadPager:
                    loadPager(service_->selectedFolderId());
                    break;
                case LocalStateContent::Action::none:
                    break;
                }
            });
        }
        stateView_ = new StateMessageView(choice.state.symbol, choice.state.title, choice.state.body, button,
                                          stateHolder_);
        stateView_->setObjectName("LocalStateView");
        stateHolder_->layout()->addWidget(stateView_);
    }
    // This runs outside the rebuild, because a command can start or end while the same state stays
    // up. keyPressEvent() checks the button's enabled flag, so disabling it here also stops
    // Return.
    if (stateView_ && stateView_->button() && shownState_.buttonIsDefault) {
        stateView_->button()->setEnabled(!commands_->busy());
    }
    // The grid gets its data before its page is raised, so it does not first appear with old
    // tiles.
    if (choice.content == LocalPhotosContent::grid) {
        grid_->update(pager_->images(), pager_->folderId(), pager_->totalCount(), pager_->hasNextPage(),
                      pager_->loadingMore());
    }
    // Has to be worked out before shownContent_ is overwritten; afterwards the two would always
    // agree and the grid would not get the focus on appearing.
    const bool gridAppears =
        choice.content == LocalPhotosContent::grid && shownContent_ != LocalPhotosContent::grid;
    shownContent_ = choice.content;
    content_->setCurrentIndex(static_cast<int>(choice.content));
    QWidget* focused = window() ? window()->focusWidget() : nullptr;
    // The grid takes the keys only if nobody has them or they are already somewhere in this
    // screen. A focused widget elsewhere in the window keeps them when a load finishes.
    const bool focusIsOurs = !focused || focused == this || isAncestorOf(focused);
    if (gridAppears && !detail_ && window() && focusIsOurs) {
        grid_->grid()->setFocus();
    }
}

void LocalPhotosView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::background().resolve(this));
}

void LocalPhotosView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // applyColours() changes the palettes of the two labels and not that of this widget, so it
    // does not bring this event back.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        applyColours();
    }
}

// The appearance's change arrives as an event type of its own, which QWidget does not route to
// changeEvent(), so it is caught here. It still goes on to the base class.
bool LocalPhotosView::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(Appearance::changeEventType())) {
        applyColours();
    }
    return QWidget::event(event);
}

// Labels take the appearance's colours: the screen's own, not the platform palette's.
void LocalPhotosView::applyColours() {
    const auto tint = [](QWidget* widget, const QColor& colour) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        widget->setPalette(palette);
    };
    tint(folderLabel_, SystemColor::secondaryLabel().resolve(this));
    tint(pathLabel_, SystemColor::secondaryLabel().resolve(this));
    update();
}

void LocalPhotosView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the screen appears, the folders may be checked against Korvane again. sync() runs
    // before the focus is given out below, because it can change which page is shown.
    refreshedFolders_.clear();
    sync();
    // The screen takes the keys when it appears: the grid's, the detail's, or its own (Return
    // on the no-folder state's button).
    if (detail_) {
        detail_->setFocus();
    } else if (shownContent_ == LocalPhotosContent::grid) {
        grid_->grid()->setFocus();
    } else {
        setFocus();
    }
}

void LocalPhotosView::keyPressEvent(QKeyEvent* event) {
    // Return presses the no-folder state's button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && stateView_ &&
        shownContent_ == LocalPhotosContent::state && shownState_.buttonIsDefault && stateView_->button() &&
        stateView_->button()->isEnabled()) {
        // click() goes through the same handler as the mouse, so both ways of pressing run the
        // same action.
        stateView_->button()->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The command is not looked at, so this answer holds for whichever one is routed here. It has to
// match perform(): with a detail open that reloads the detail and is allowed, otherwise it
// rescans, which needs a selected folder and unblocked commands.
bool LocalPhotosView::validate(const Command&) const {
    if (detail_) {
        return true;
    }
    return !commands_->blocked() && service_->selectedFolderId().has_value();
}

// With a detail open the command belongs to the detail alone: without a reload hook nothing
// happens, and the folder beneath is not rescanned.
void LocalPhotosView::perform(const Command&) {
    if (detail_) {
        if (hooks_.reloadDetail) {
            hooks_.reloadDetail(detail_);
        }
        return;
    }
    commands_->rescan();
}

void LocalPhotosView::chooseFolder() {
    commands_->chooseFolder();
}
void LocalPhotosView::rescan() {
    if (!detail_) {
        commands_->rescan();
    }
}
void LocalPhotosView::uploadAll() {
    commands_->uploadAll();
}
void LocalPhotosView::forget() {
    // The window is required because the question to the user is attached to it.
    if (auto folder = service_->selectedFolder(); folder && window()) {
        commands_->forget(*folder);
    }
}
void LocalPhotosView::addDroppedFolders(const std::vector<std::string>& paths) {
    commands_->addFolders(paths);
}

// Used both when a drag enters and when it is dropped. Links that are not local files are left out
// here, and localDroppedFolders() decides which of the remaining paths count. Missing data gives
// an empty list.
std::vector<std::string> LocalPhotosView::droppedFolders(const QMimeData* data) const {
    std::vector<std::string> paths;
    if (!data) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    return localDroppedFolders(paths);
}

bool LocalPhotosView::acceptsDrop() const {
    return !detail_ && !commands_->busy();
}

void LocalPhotosView::dragEnterEvent(QDragEnterEvent* event) {
    GuiThread::assertIsolated("LocalPhotosView::dragEnter");
    // The folders are read only for a drag the screen could take.
    const bool fromInside = event->source() != nullptr;
    // A drag has a source object only if it began in this application, so photos dragged out of
    // the grid are not offered back as folders.
    const bool accepts = !fromInside && acceptsDrop();
    const auto operation = drop_.entered(
        fromInside, accepts, accepts ? droppedFolders(event->mimeData()) : std::vector<std::string>{});
    // Taken either way: a drag this screen refuses is not the window's to upload either.
    event->setDropAction(operation == LocalDropOperation::copy ? Qt::CopyAction : Qt::IgnoreAction);
    event->accept();
    if (drop_.overlayShown()) {
        dropOverlay_->showOver();
    }
}

// Moves come in quick succession, so this repeats the answer drop_ settled on when the drag
// entered and does not read the dragged paths again.
void LocalPhotosView::dragMoveEvent(QDragMoveEvent* event) {
    if (drop_.updated() == LocalDropOperation::copy) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void LocalPhotosView::dragLeaveEvent(QDragLeaveEvent* event) {
    drop_.exited();
    dropOverlay_->hide();
    event->accept();
}

// The paths are read again from the drop itself and passed through drop_, which has the last word.
// concluded() comes before the early return, so the drag's state ends whether or not there is a
// folder to add. The event is answered before the folders are handed to the commands.
void LocalPhotosView::dropEvent(QDropEvent* event) {
    GuiThread::assertIsolated("LocalPhotosView::drop");
    dropOverlay_->hide();
    auto folders = drop_.perform(droppedFolders(event->mimeData()));
    drop_.concluded();
    if (folders.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    addDroppedFolders(folders);
}

void LocalPhotosView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (detail_) {
        // The detail lies over the list outside the layout, so its size has to be kept in step by
        // hand.
        detail_->setGeometry(rect());
    }
}

// Opens at most one detail: a second request while one is up does nothing, as does a missing hook
// or a hook that makes no widget. The context gives the detail its way back to the pager, the
// commands and closing, without it knowing this class.
void LocalPhotosView::openDetail(const LocalImageSummary& image) {
    if (!hooks_.makeDetail || detail_) {
        return;
    }
    QPointer<LocalPhotosView> self(this);
    LocalPhotoDetailContext context;
    context.image = image;
    context.neighbor = [pager = pager_](std::string id, int offset) {
        // The frame holds the pager across the page load, whatever becomes of this callable.
        return [](std::shared_ptr<LocalPhotoPager> held, std::string imageId,
                  int steps) -> Async<std::optional<LocalImageSummary>> {
            co_return co_await pagerNeighbor(*held, std::move(imageId), steps);
        }(pager, std::move(id), offset);
    };
    // The callbacks that need the screen go through a QPointer, which turns null when the screen
    // is destroyed. A late call then does nothing, or answers that there is no neighbour.
    context.hasNeighbor = [self](const std::string& id, int offset) {
        return self && pagerHasNeighbor(*self->pager_, id, offset);
    };
    context.close = [self](const std::string& shown) {
        if (self) {
            self->closeDetail(shown);
        }
    };
    context.addToUpload = [self](const std::vector<LocalImageSummary>& images) {
        if (self) {
            self->commands_->addToUpload(images);
        }
    };
    context.showInFiles = [self](const std::vector<LocalImageSummary>& images) {
        if (self) {
            self->commands_->showInFiles(images);
        }
    };
    QWidget* detail = hooks_.makeDetail(std::move(context));
    if (!detail) {
        return;
    }
    detail_ = detail;
    // Over the list, which stays live beneath it; the drop overlay stays above both.
    detail->hide();
    // The parent is set first: the geometry is relative to it, and stackUnder() works only between
    // siblings.
    detail->setParent(this);
    detail->setGeometry(rect());
    detail->stackUnder(dropOverlay_);
    crossfade(detail, list_, {});
    if (window()) {
        detail->setFocus();
    }
    // detail_ is already set, so this pass hides the toolbar items. No sync() is needed, because
    // neither the folder nor the revision has changed.
    render();
}

// The id is that of the photo the detail showed last, which differs from the one it was opened
// with once the user has moved to a neighbour; the grid selects that one.
void LocalPhotosView::closeDetail(const std::string& shownImageId) {
    if (!detail_) {
        return;
    }
    QPointer<QWidget> closed = detail_.data();
    // Cleared before the rest: sync() would otherwise keep the toolbar items hidden and skip the
    // presence check. A second close during the fade also ends at the test above. The local
    // pointer keeps the widget reachable for the fade.
    detail_ = nullptr;
    // The detail may be inside its own back action: it goes once the fade has ended.
    crossfade(list_, closed, [closed] {
        if (closed) {
            closed->deleteLater();
        }
    });
    // The toolbar items come back, and what is already in the service is asked once more: the
    // detail may have sent its photo meanwhile.
    refreshedFolders_.clear();
    sync();
    // Selected after sync(), once the grid has been given the pager's present images.
    grid_->select(shownImageId);
    if (window()) {
        grid_->grid()->setFocus();
    }
}

// `done` may be empty, as when a detail opens. On closing it runs after the fade, which is what
// lets closeDetail() delete the detail there.
void LocalPhotosView::crossfade(QWidget* shown, QWidget* hidden, std::function<void()> done) {
    // The detail lies above the list: opening fades it in over the list, closing shows the list
    // at once under a fading picture of the detail. Under reduce motion both are immediate.
    if (hidden == list_) {
        fadeWidget(shown, FadeDirection::in, crossfadeDuration,
                   [hidden = QPointer<QWidget>(hidden), done = std::move(done)] {
                       // The list is hidden only now because it has to show through while the
                       // detail fades in. It is held by a QPointer, since the screen may be gone
                       // before the fade ends.
                       if (hidden) {
                           hidden->hide();
                       }
                       if (done) {
                           done();
                       }
                   });
        return;
    }
    shown->show();
    fadeWidget(hidden, FadeDirection::out, crossfadeDuration, std::move(done));
}

// `toggle` is passed on as the grid reported it; the hook decides what it means. Without a hook
// the request is dropped.
void LocalPhotosView::presentPreview(const LocalImageSummary& image, bool toggle) {
    if (hooks_.presentPreview) {
        hooks_.presentPreview(image, toggle, grid_->screenFrame(image.id));
    }
}

// Keeps an open preview window on the grid's current photo. It acts only while the preview is
// visible, so selecting alone does not open one.
void LocalPhotosView::followSelection() {
    // A detail view has its own preview; the grid's selection moving under it is not the user's.
    if (detail_ || !hooks_.previewIsVisible || !hooks_.previewIsVisible() || !hooks_.presentPreview) {
        return;
    }
    const auto image = grid_->currentImage();
    // With no current photo the preview keeps what it shows.
    if (!image) {
        return;
    }
    // Every selection report while the window shows would otherwise ask the catalog again for the
    // photo it already shows or prepares.
    if (hooks_.previewRequestedId && hooks_.previewRequestedId() == image->id) {
        return;
    }
    // `toggle` is false here: a moved selection asks for another photo and is not a request to
    // open or close the preview.
    hooks_.presentPreview(*image, false, grid_->screenFrame(image->id));
}

} // namespace korvane
