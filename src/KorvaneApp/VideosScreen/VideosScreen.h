#pragma once

#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/LibraryScreen/MediaBrowserScreen.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/VideosScreen/VideoPlayerController.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class AppControlling;
class PreferenceStore;
class VideoDeleteSheet;
class VideosGridController;
class VideosInspectorController;
struct UploadQueueState;

// What the videos screen reaches outside itself; a missing one does nothing.
struct VideosScreenHooks {
    std::function<std::optional<ScreenRoute>()> pendingRoute = [] { return std::nullopt; };
    std::function<void()> clearPendingRoute = [] {};
    std::function<void(ScreenRoute)> showRoute = [](ScreenRoute) {};
    // Sets the assistant's hand-off and opens a new chat.
    std::function<void(TobrinHandoff)> askTobrin = [](TobrinHandoff) {};
    // The files panel (false) or the folders panel (true) of the uploads.
    std::function<void(bool folders)> addFiles;
    // The system's beep, for a command with nothing to act on.
    std::function<void()> beep;
    // The transfer model's queue state, whose videos the uploading chip counts; none: no chip.
    std::function<const UploadQueueState*()> uploads;
    VideoPlayerHooks player;
    // Keeps the divider and the inspector switch's neighbours; the standard defaults when null.
    PreferenceStore* defaults = nullptr;
    RemoteImagePipeline* pipeline = nullptr;
};

// The cloud videos: the grid beside a collapsible inspector, the full-window player laid over
// both, the delete sheet, the hand-off to the assistant, Add Files and Add Folder, and video
// routes from other screens. Its data is the videos model's; GUI thread only.
class VideosScreen : public MediaBrowserScreen {
public:
    // The player's fade as it opens.
    static constexpr double playerFadeDuration = 0.16;

    // `app` (the sidebar's choice for the grid's links to the uploads) must outlive the screen.
    VideosScreen(AppControlling& app, std::shared_ptr<VideosModel> model, VideosScreenHooks hooks,
                 QWidget* parent = nullptr);
    ~VideosScreen() override;

    // ScreenChrome: the player's while it is open.
    std::optional<QString> chromeTitle() const override;

    // CommandResponder: "askTobrin:", "toggleInspector:", "addFiles:", "addFolder:", "refresh:".
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    void openPlayer(std::int64_t videoID);
    void closePlayer();
    void presentDeleteSheet(const VideoSummary& video);
    void handOffToTobrin(std::int64_t videoID);
    void askTobrin();

    const std::shared_ptr<VideosModel>& model() const { return model_; }
    VideosGridController* grid() const { return grid_; }
    VideosInspectorController* inspector() const { return inspector_.get(); }
    VideoPlayerController* player() const { return static_cast<VideoPlayerController*>(stage()); }
    VideoDeleteSheet* deleting() const { return deleting_.get(); }
    std::optional<std::int64_t> pendingPlay() const { return pendingPlay_; }

protected:
    bool inspectorShown() const override { return model_->inspectorShown(); }
    void setInspectorShown(bool shown) override { model_->setInspectorShown(shown); }
    void setActive(bool active) override;
    void addFiles() override;
    void focusStage() override;
    void toggleStagePanel() override;
    void appeared() override;
    void disappearing() override;

private:
    void updateSubtitle();
    void updateInspector();
    void consumePendingRoute();

    std::shared_ptr<VideosModel> model_;
    VideosScreenHooks hooks_;
    VideosGridController* grid_;
    std::unique_ptr<VideosInspectorController> inspector_;
    std::optional<std::int64_t> pendingPlay_;
    std::shared_ptr<VideoDeleteSheet> deleting_;
    Lifetime lifetime_;
};

} // namespace korvane
