#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoPager.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosHooks.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosScreenRules.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViewsRules.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "UI/CommandRouting.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QLabel;
class QMimeData;
class QStackedLayout;

namespace korvane {

class ChipPopUpButton;
class LocalCatalogService;
class LocalDropOverlayView;
class LocalNoticeView;
class LocalSkeletonView;
class Observing;
class PillButton;
class StateMessageView;

// The local photos screen: the header with the folder pop-up, path, Rescan and Forget, the scan
// and error notices, and below them nothing, a state, a skeleton or the grid of the selected
// folder. It follows the catalog and its pager through one observation; its commands go through
// `LocalPhotosCommands`. Folders dragged in from outside are highlighted and added when
// dropped, unless a photo is open or an action runs. Opening a photo crossfades the list into
// its detail view and back. GUI thread only.
class LocalPhotosView final : public QWidget, public ScreenChrome, public CommandResponder {
public:
    LocalPhotosView(LocalPhotosShell shell, std::shared_ptr<LocalCatalogService> service,
                    LocalTileImages images, LocalPhotosDetailAndPreview hooks = {},
                    QWidget* parent = nullptr);
    ~LocalPhotosView() override;

    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override { return QStringLiteral("Local Photos"); }
    std::optional<QString> chromeSubtitle() const override { return subtitle_; }

    // The window's Refresh (Ctrl+R): a rescan of the folder, or with a detail open its reload.
    bool respondsTo(const QString& name) const override { return name == u"refresh:"; }
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    // The commands, as the buttons and keys reach them.
    void chooseFolder();
    void rescan();
    void uploadAll();
    void forget();
    void addDroppedFolders(const std::vector<std::string>& paths);

    LocalPhotoPager& pager() { return *pager_; }
    LocalPhotosCommands& commands() { return *commands_; }
    LocalPhotoGridView* grid() const { return grid_; }
    LocalPhotosContent shownContent() const { return shownContent_; }
    QWidget* detail() const { return detail_; }
    QWidget* list() const { return list_; }
    LocalNoticeView* scanNotice() const { return scanNotice_; }
    LocalNoticeView* errorNotice() const { return errorNotice_; }
    LocalSkeletonView* skeleton() const { return skeleton_; }
    LocalDropOverlayView* dropOverlay() const { return dropOverlay_; }

    // How long the list and a photo's detail take to fade into each other.
    static constexpr double crossfadeDuration = 0.18;
    static constexpr std::chrono::milliseconds quietCheckGrace{800};

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    LocalPhotosCommands::Operations catalogOperations() const;
    LocalPhotosCommands::Prompts userPrompts();
    void makeHeaderButtons();
    void makeFolderBar();
    void makeNotices();
    QWidget* makeContent(LocalTileImages images);
    void layOut(QWidget* contentHolder);
    void followGrid();
    void sync();
    void applyColours();
    void render();
    void renderContent();
    void refreshPresenceOnce();
    void openDetail(const LocalImageSummary& image);
    void closeDetail(const std::string& shownImageId);
    void crossfade(QWidget* shown, QWidget* hidden, std::function<void()> done);
    void presentPreview(const LocalImageSummary& image, bool toggle);
    void followSelection();
    void loadPager(std::optional<std::string> folderId);
    std::vector<std::string> droppedFolders(const QMimeData* data) const;
    bool acceptsDrop() const;

    LocalPhotosShell shell_;
    std::shared_ptr<LocalCatalogService> service_;
    LocalPhotosDetailAndPreview hooks_;
    // Shared with the loads in flight, which may end after the screen is gone.
    std::shared_ptr<LocalPhotoPager> pager_;
    std::unique_ptr<LocalPhotosCommands> commands_;
    std::unique_ptr<Observing> observing_;
    std::set<std::string> refreshedFolders_;
    // Unset at first, then the folder (or none) the pager was last told to load.
    std::optional<std::optional<std::string>> pagerFolder_;
    std::optional<std::int64_t> shownRevision_;
    std::optional<QString> subtitle_;
    LocalPhotosContent shownContent_ = LocalPhotosContent::blank;
    LocalStateContent shownState_;
    bool hasShownState_ = false;
    // A presence check that began with no notice up shows its own only once it has run for
    // `quietCheckGrace`: the check made at each appearance mostly ends sooner, and a notice that
    // came and went would move the grid under the pointer.
    Task<void> quietCheckWait_;
    bool quietCheckLong_ = false;

    QWidget* list_;
    QWidget* toolbarPanel_;
    ChipPopUpButton* folderPopUp_;
    QLabel* folderLabel_;
    QLabel* pathLabel_;
    PillButton* rescanButton_;
    PillButton* forgetButton_;
    LocalNoticeView* scanNotice_;
    LocalNoticeView* errorNotice_;
    QStackedLayout* content_;
    QWidget* blank_;
    QWidget* stateHolder_;
    StateMessageView* stateView_ = nullptr;
    LocalSkeletonView* skeleton_;
    LocalFolderDrop drop_;
    LocalDropOverlayView* dropOverlay_;
    LocalPhotoGridView* grid_;
    QPointer<QWidget> detail_;
    PillButton* addFolderButton_;
    PillButton* addAllButton_;
    std::vector<ToolbarItem*> items_;
    Lifetime lifetime_;
};

} // namespace korvane
