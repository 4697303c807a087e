#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/Library/PhotoViewerModel.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionActions.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionBar.h"
#include "KorvaneApp/LibraryScreen/MediaBrowserScreen.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;

namespace korvane {

class LibraryGridController;
class PhotoInspectorView;
class RemoteImagePipeline;
class SegmentedPicker;
class PreferenceStore;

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
    PreferenceStore* defaults = nullptr;
    RemoteImagePipeline* pipeline = nullptr;
};

// The cloud library screen: the photo grid with the inspector beside it, the toolbar (tile
// size, search, Add Files, inspector), photo routes from other screens, and the photo viewer
// that covers the grid while a photo is open. Typing in the search field filters 0.3 s after
// the last key. GUI thread only.
class LibraryScreen : public MediaBrowserScreen {
public:
    static constexpr Clock::Duration searchDelay = std::chrono::milliseconds(300);

    LibraryScreen(std::shared_ptr<LibraryModel> model, LibraryScreenHooks hooks, Clock& clock,
                  QWidget* parent = nullptr);
    ~LibraryScreen() override;

    // ScreenChrome: the viewer's while it is shown.
    std::optional<QString> chromeTitle() const override;

    // CommandResponder: "toggleInspector:", "focusSearch:", "refresh:", "openFocused:",
    // "deselectAll:"; the viewer's own commands go to it while it is shown.
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    void chooseTileSize(int index);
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
    PhotoInspectorView* inspector() const { return inspector_; }
    PhotoViewerController* viewer() const { return static_cast<PhotoViewerController*>(stage()); }
    bool viewerPending() const { return pendingViewer_ != nullptr; }
    QLineEdit* searchField() const { return search_; }
    SegmentedPicker* sizePicker() const { return size_; }

protected:
    bool inspectorShown() const override { return model_->inspectorShown(); }
    void setInspectorShown(bool shown) override { model_->setInspectorShown(shown); }
    void setActive(bool active) override;
    std::vector<ToolbarEntry> toolbarEntries() override;
    void addFiles() override;
    void focusStage() override;
    void toggleStagePanel() override;
    void appeared() override;

private:
    void syncSubtitle();
    void syncInspectorContent();
    void takePendingRoute();
    void openUnloaded(std::int64_t id);

    std::shared_ptr<LibraryModel> model_;
    LibraryScreenHooks hooks_;
    Clock& clock_;
    LibraryGridController* grid_;
    PhotoInspectorView* inspector_;
    std::shared_ptr<PhotoViewerModel> currentViewer_;
    LibrarySelectionActions* actions_ = nullptr;
    std::shared_ptr<PhotoViewerModel> pendingViewer_;
    std::optional<Task<void>> searchTask_;
    SegmentedPicker* size_ = nullptr;
    QLineEdit* search_;
    Lifetime lifetime_;
};

} // namespace korvane
