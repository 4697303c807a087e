#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/Library/PhotoViewerModel.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionActions.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionBar.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/LibraryScreen/StageWindowChrome.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "UI/Animation.h"
#include "UI/CommandRouting.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;

namespace korvane {

class LibraryGridController;
class PhotoInspectorView;
class RemoteImagePipeline;
class SegmentedPicker;
class UserDefaults;

// The grid beside a collapsible inspector, the divider's place and the inspector's folding kept
// under one name that every screen using it shares. The inspector toggle is the owner's:
// `toggleInspector` only asks it through `onToggleInspector`.
class LibrarySplitController : public QWidget {
public:
    static constexpr const char* autosaveName = "KorvaneLibraryInspector";
    static constexpr int gridMinimumWidth = 420;
    static constexpr int inspectorMinimumWidth = 280;
    static constexpr int inspectorMaximumWidth = 380;

    // `defaults` keeps the divider; the standard defaults when null.
    explicit LibrarySplitController(UserDefaults* defaults = nullptr, QWidget* parent = nullptr);

    std::function<void()> onToggleInspector;

    // The inspector's fold opening or closing, when it is animated.
    static constexpr double foldDuration = 0.25;
    static constexpr TimingCurve foldCurve = TimingCurve::easeInEaseOut();

    // Takes both panes; the inspector starts folded when `collapsed`.
    void setPanes(QWidget* grid, QWidget* inspector, bool collapsed);
    // The state asked for last, also while the fold is still moving towards it.
    bool inspectorCollapsed() const;
    // Folds or opens the inspector; `animated` slides the divider there (the pane stays until
    // a fold has ended), otherwise it changes at once and stops a slide under way.
    void setInspectorCollapsed(bool collapsed, bool animated = false);
    void toggleInspector();

    QSplitter* splitter() const { return split_; }
    QWidget* inspectorPane() const { return inspector_; }
    // The inspector's width as the divider shows it now: 0 while folded.
    int shownInspectorWidth() const;
    int inspectorWidth() const { return inspectorWidth_; }
    bool folding() const { return fold_.contains("width"); }

private:
    void save();
    void restoreWidth();
    void placeDivider(int inspectorWidth);
    void foldFrame();
    void endFold();

    UserDefaults& defaults_;
    QSplitter* split_;
    QWidget* inspector_ = nullptr;
    int inspectorWidth_ = 300;
    bool collapsed_ = true;
    KeyedAnimations fold_;
};

// The screen's root: it takes the keyboard focus and hands it on through `onFocus`, after the
// focus change has finished.
class LibraryRootView : public QWidget {
public:
    explicit LibraryRootView(QWidget* parent = nullptr);

    std::function<void()> onFocus;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// What the library screen reaches outside itself. The actions on the selected photos (the
// selection bar's buttons, the grid's menu, Add Files) are set here by their owner; a missing
// one does nothing.
struct LibraryScreenHooks {
    std::function<std::optional<ScreenRoute>()> pendingRoute = [] { return std::nullopt; };
    std::function<void()> clearPendingRoute = [] {};
    std::function<void(ScreenRoute)> showRoute = [](ScreenRoute) {};
    // An error notice of the data scope.
    std::function<void(std::string)> reportFailure = [](std::string) {};
    LibrarySelectionBar::Actions selectionActions;
    std::function<QMenu*()> contextMenu;
    // When given, the screen runs the selection's actions itself: the bar's commands and the
    // grid's menu come from them (`open` and `viewerPhoto` are the screen's own), in place of
    // `selectionActions` and `contextMenu`.
    std::optional<LibrarySelectionHooks> selection;
    std::function<void()> addFiles;
    PhotoViewerHooks viewer;
    // Keeps the divider; the standard defaults when null.
    UserDefaults* defaults = nullptr;
    RemoteImagePipeline* pipeline = nullptr;
};

// The cloud library screen: the photo grid with the inspector beside it, the toolbar (tile
// size, search, Add Files, inspector), photo routes from other screens, and the photo viewer
// that covers the grid while a photo is open. Typing in the search field filters 0.3 s after
// the last key. Main actor only.
class LibraryScreen : public QWidget, public ScreenChrome, public CommandResponder {
public:
    static constexpr Clock::Duration searchDelay = std::chrono::milliseconds(300);

    LibraryScreen(std::shared_ptr<LibraryModel> model, LibraryScreenHooks hooks, Clock& clock,
                  QWidget* parent = nullptr);
    ~LibraryScreen() override;

    // ScreenChrome: the viewer's while it is shown.
    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override;
    std::optional<QString> chromeSubtitle() const override;

    // CommandResponder: "toggleInspector:", "focusSearch:", "refresh:", "openFocused:",
    // "deselectAll:"; the viewer's own commands go to it while it is shown.
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    void chooseTileSize(int index);
    void toggleInspector();
    void focusSearch();
    void openFocused();
    // The search field's text changed: filters after the pause, or at once when it was cleared.
    void searchChanged(const QString& text);
    void endSearch();
    bool searchPending() const { return searchTask_ && !searchTask_->isFinished(); }

    void openPhoto(std::int64_t id);
    // The viewer fades in over the grid and out again, unless motion is reduced; it takes the
    // keys from the start of its fade-in and gives them to the grid as its fade-out begins.
    static constexpr double viewerFadeIn = 0.16;
    static constexpr double viewerFadeOut = 0.14;
    void presentViewer(std::shared_ptr<PhotoViewerModel> viewer);
    // The viewer's chrome goes at once, the photo is revealed and the grid takes the focus; the
    // viewer itself goes once it has faded out.
    void closeViewer(std::optional<std::int64_t> id);

    const std::shared_ptr<LibraryModel>& model() const { return model_; }
    LibraryGridController* grid() const { return grid_; }
    LibrarySplitController* split() const { return split_; }
    PhotoInspectorView* inspector() const { return inspector_; }
    PhotoViewerController* viewer() const { return viewer_; }
    bool viewerPending() const { return pendingViewer_ != nullptr; }
    LibraryRootView* root() const { return root_; }
    QLineEdit* searchField() const { return search_; }
    SegmentedPicker* sizePicker() const { return size_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeToolbarItems();
    void syncSubtitle();
    void syncInspectorContent();
    void syncInspectorVisibility();
    void takePendingRoute();
    void openUnloaded(std::int64_t id);
    void focusContent();

    std::shared_ptr<LibraryModel> model_;
    LibraryScreenHooks hooks_;
    Clock& clock_;
    LibraryRootView* root_;
    LibrarySplitController* split_;
    LibraryGridController* grid_;
    PhotoInspectorView* inspector_;
    QPointer<PhotoViewerController> viewer_;
    std::shared_ptr<PhotoViewerModel> currentViewer_;
    LibrarySelectionActions* actions_ = nullptr;
    std::shared_ptr<PhotoViewerModel> pendingViewer_;
    StageWindowChrome stageChrome_;
    std::optional<std::string> subtitle_;
    std::optional<Task<void>> searchTask_;
    std::vector<ToolbarItem*> items_;
    SegmentedPicker* size_ = nullptr;
    QLineEdit* search_;
    std::vector<Observing> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace korvane
