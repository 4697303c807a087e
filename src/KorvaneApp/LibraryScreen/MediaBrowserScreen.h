#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/LibraryScreen/StageWindowChrome.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "UI/Animation.h"
#include "UI/CommandRouting.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSplitter;

namespace korvane {

class LibraryCollectionView;
class PreferenceStore;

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
    explicit LibrarySplitController(PreferenceStore* defaults = nullptr, QWidget* parent = nullptr);

    Event<> onToggleInspector;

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

    PreferenceStore& defaults_;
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

    Event<> onFocus;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// The frame the library and the videos screens fill: their grid beside a collapsible inspector
// in the shared split under the focus-taking root, the toolbar that ends in Add Files and the
// inspector switch, and the stage (the photo viewer, the video player) laid over both while
// something is open, with the stage's window look and its toolbar and subtitle in place of the
// screen's. What differs is each screen's own: its model (the inspector switch, the query it
// refreshes), the cells of its grid, its inspector's content and its stage. GUI thread only.
class MediaBrowserScreen : public QWidget, public ScreenChrome, public CommandResponder {
public:
    ~MediaBrowserScreen() override;

    // ScreenChrome: the stage's while one is open.
    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeSubtitle() const override;

    // A folded inspector opens, an open one folds, whatever an animation left half done; with a
    // stage open, the stage's panel does.
    void toggleInspector();

    LibrarySplitController* split() const { return split_; }
    LibraryRootView* root() const { return root_; }

protected:
    // One of a screen's own toolbar items, between the flexible space and Add Files.
    struct ToolbarEntry {
        QString identifier;
        QWidget* control = nullptr;
        QString text;
    };

    // `name` names the screen's widget and the toolbar's identifiers ("korvane.<idName>.…");
    // `defaults` keeps the divider, the standard defaults when null.
    MediaBrowserScreen(const QString& name, const QString& idName, PreferenceStore* defaults,
                       QWidget* parent);

    // Lays the grid beside the inspector, folded unless the model shows it; `keys` (the grid's
    // collection view) takes the keyboard while no stage is open.
    void setPanes(QWidget* grid, LibraryCollectionView* keys, QWidget* inspector);
    // Runs `step` now and again whenever what it read changes, for as long as the screen is there.
    template <class Screen> void observe(void (Screen::*step)()) {
        lifetime_.own(std::make_unique<Observing>([this, step] { (static_cast<Screen*>(this)->*step)(); }));
    }

    // The model's inspector switch.
    virtual bool inspectorShown() const = 0;
    virtual void setInspectorShown(bool shown) = 0;
    // The screen came on show or went: the model's activity, a fetch of what is stale.
    virtual void setActive(bool active) = 0;
    // The screen's own toolbar items, asked for once.
    virtual std::vector<ToolbarEntry> toolbarEntries() { return {}; }
    virtual void addFiles() = 0;
    // The open stage takes the keyboard, or folds or opens its own panel.
    virtual void focusStage() = 0;
    virtual void toggleStagePanel() = 0;
    // After the screen came on show (the stage's window look back): what waited for it.
    virtual void appeared() {}
    // As the screen goes from show, before the window's own look is back.
    virtual void disappearing() {}

    // The stage over the browser, none while the browser shows.
    QWidget* stage() const { return stage_; }
    // Lays `stage` over the browser (one there before goes once the caller has returned), fading
    // it in over a picture of the grid taken before the window turns dark.
    void presentStage(QWidget* stage, ScreenChrome* chrome, double fadeIn);
    // The stage's chrome goes at once, the stage itself once it has faded out; pictured while
    // the window still has the stage's dark look, and hidden at once so the keys typed while it
    // fades are the grid's. It may be inside its own close callback.
    void dismissStage(double fadeOut);
    // A stage's handler that runs only while `stage` is still the screen's stage: one fading
    // out after its close is no longer the one that may close it.
    template <class Step> auto whileStage(QWidget* stage, Step step) {
        return [this, stage, step = std::move(step)](auto&&... args) {
            if (stage_ == stage) {
                step(std::forward<decltype(args)>(args)...);
            }
        };
    }

    // Folds or opens the inspector to the model's switch, sliding unless motion is reduced.
    void applyInspectorShown();
    // The window's subtitle while no stage is open.
    void showSubtitle(std::optional<std::string> subtitle);
    void focusGrid();
    bool onScreen() const;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void focusContent();

    QString idName_;
    LibraryRootView* root_;
    LibrarySplitController* split_;
    LibraryCollectionView* keys_ = nullptr;
    QPointer<QWidget> stage_;
    ScreenChrome* stageScreen_ = nullptr;
    StageWindowChrome stageWindow_;
    std::optional<std::string> subtitle_;
    std::vector<ToolbarItem*> items_;
    Lifetime lifetime_;
};

} // namespace korvane
