#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Library/DetailStore.h"
#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneApp/Library/PhotoViewerModel.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "KorvaneApp/Widgets/TileMapView.h"
#include "UI/Animation.h"
#include "UI/CommandRouting.h"

#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QMenu;
class QToolButton;

namespace korvane {

class PhotoFilmstripView;
class PhotoInspectorView;
class PhotoStageView;
class PreferenceStore;

// The root of a full-window stage: dark, takes the keyboard, and hands keys to its owner; Esc
// goes to `onCancel`.
class ViewerRootView : public QWidget {
public:
    explicit ViewerRootView(QWidget* parent = nullptr);

    std::function<bool(QKeyEvent*)> onKey;
    Event<> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The round translucent button of dark stages: a symbol, 36 points across.
class StageRoundButton : public QPushButton {
public:
    StageRoundButton(const std::string& symbol, const std::string& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
};

// What the viewer reaches outside itself.
struct PhotoViewerHooks {
    // Sets the assistant's hand-off and opens a new chat.
    std::function<void(TobrinHandoff)> askTobrin = [](TobrinHandoff) {};
    std::function<void(ScreenRoute)> showRoute = [](ScreenRoute) {};
    // The web browser; the desktop's URL handler when absent.
    std::function<void(const std::string&)> openURL;
    // Spoken to assistive technology; the platform's announcement when absent.
    std::function<void(const std::string&)> announce;
    // Where the inspector switch is kept; the standard defaults when none.
    PreferenceStore* defaults = nullptr;
    TileMapView::Options map = TileMapView::configured();
    RemoteImagePipeline* pipeline = nullptr;
};

// The photo viewer over the library: the stage with its previous and next buttons, the
// filmstrip, and the inspector panel the user shows or hides (kept under
// "KorvaneViewerInspectorShown"). While it is up it owns the window's toolbar, title and subtitle.
// It follows its model through two observations; moving between photos happens only in the model.
// It never removes itself: it asks its opener through `onClose`. GUI thread only.
class PhotoViewerController : public QWidget, public ScreenChrome, public CommandResponder {
public:
    static constexpr const char* inspectorShownKey = "KorvaneViewerInspectorShown";
    static constexpr int inspectorWidth = 300;
    static constexpr double panelSlideDuration = 0.2;

    PhotoViewerController(std::shared_ptr<PhotoViewerModel> viewer,
                          std::shared_ptr<DetailStore<PhotoDetail>> details, PhotoViewerHooks hooks,
                          QWidget* parent = nullptr);
    ~PhotoViewerController() override;

    Event<std::optional<std::int64_t>> onClose;

    // ScreenChrome
    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override;
    std::optional<QString> chromeSubtitle() const override;

    // CommandResponder: "askTobrin:" and "toggleInspector:".
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    void close();
    void previous();
    void next();
    void askTobrinAboutPhoto();
    void toggleInspectorPanel();
    bool handleKey(QKeyEvent* event);
    void cancel();

    bool inspectorShown() const { return inspectorShown_; }
    // The panel's width now (animated between 0 and 300).
    int panelWidth() const { return panelWidth_; }
    bool panelSliding() const { return panelAnimations_.contains("width"); }
    bool panelVisible() const;

    ViewerRootView* root() const { return root_; }
    PhotoStageView* stage() const { return stage_; }
    PhotoFilmstripView* filmstrip() const { return filmstrip_; }
    PhotoInspectorView* inspector() const { return inspector_; }
    StageRoundButton* previousButton() const { return previousButton_; }
    StageRoundButton* nextButton() const { return nextButton_; }
    QMenu* shareMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncFromModel();
    void refreshInspector();
    void layoutViews();
    void setPanelWidth(int width);
    void panelFrame();
    void makeToolbarItems();
    void rebuildShareMenu();
    void focusRoot();

    std::shared_ptr<PhotoViewerModel> viewer_;
    std::shared_ptr<DetailStore<PhotoDetail>> details_;
    PhotoViewerHooks hooks_;
    PreferenceStore& defaults_;
    ViewerRootView* root_;
    QWidget* stageArea_;
    PhotoStageView* stage_;
    PhotoFilmstripView* filmstrip_;
    QWidget* panel_;
    QWidget* divider_;
    PhotoInspectorView* inspector_;
    StageRoundButton* previousButton_;
    StageRoundButton* nextButton_;
    bool inspectorShown_ = true;
    int panelWidth_ = 0;
    KeyedAnimations panelAnimations_{this};
    // The state the running slide goes to; none while none runs.
    std::optional<bool> panelSlideShown_;
    std::optional<std::int64_t> shownID_;
    std::vector<ToolbarItem*> items_;
    QMenu* shareMenu_ = nullptr;
    Lifetime lifetime_;
};

} // namespace korvane
