#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/VideosScreen/VideoPlayerModel.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "UI/CommandRouting.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMediaPlayer;
class QPushButton;
class QVariantAnimation;

namespace korvane {

class Label;
class RemoteImageView;
class SpinnerView;
class StageRoundButton;
class PreferenceStore;
class VideoInspectorView;
class VideoPlaybackView;
class VideoSoundOutput;
class ViewerRootView;

// What the player reaches outside itself.
struct VideoPlayerHooks {
    // Sets the assistant's hand-off and opens a new chat.
    std::function<void(TobrinHandoff)> askTobrin = [](TobrinHandoff) {};
    std::function<void(ScreenRoute)> showRoute = [](ScreenRoute) {};
    // Spoken to assistive technology; the platform's announcement when absent.
    std::function<void(const std::string&)> announce;
    // Whether a file can play here; the media probe on the worker pool when absent.
    VideoPlayerModel::Probe probe;
    // Where the inspector switch is kept; the standard defaults when none.
    PreferenceStore* defaults = nullptr;
    RemoteImagePipeline* pipeline = nullptr;
};

// The full-window player the videos screen lays over itself: the poster while the file is
// prepared, then the playing file with its sound and its own control bar, a centred message when
// it cannot play, the previous and next buttons, and the inspector panel at the trailing edge (kept under
// "KorvaneVideoPlayerInspectorShown"). While it is up it owns the window's toolbar, title and
// subtitle. Its rules are `VideoPlayerModel`'s; it never removes itself: it asks its host through
// `onClose`. Main thread only.
class VideoPlayerController : public QWidget, public ScreenChrome, public CommandResponder {
public:
    static constexpr int inspectorWidth = 300;

    VideoPlayerController(std::int64_t videoID, std::shared_ptr<VideosModel> videos, VideoPlayerHooks hooks,
                          QWidget* parent = nullptr);
    ~VideoPlayerController() override;

    Event<> onClose;

    std::int64_t videoID() const { return model_->videoID(); }
    std::optional<VideoSummary> currentVideo() const { return model_->currentVideo(); }
    // Switches the open player to another video in place.
    void showVideo(std::int64_t videoID) { model_->show(videoID); }
    void focusPlayer();
    void togglePanel();
    bool inspectorShown() const { return model_->inspectorShown(); }
    // The player of the prepared file; none until a preparation succeeds. The host pauses it when
    // it takes the player away.
    QMediaPlayer* player() const { return player_; }
    // The sound every file plays through, kept from one video to the next.
    VideoSoundOutput* sound() const { return sound_; }

    // ScreenChrome
    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override;
    std::optional<QString> chromeSubtitle() const override;

    // CommandResponder: "askTobrin:" and "toggleInspector:".
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    const std::shared_ptr<VideoPlayerModel>& model() const { return model_; }
    ViewerRootView* root() const { return root_; }
    VideoPlaybackView* playerView() const { return playerView_; }
    RemoteImageView* poster() const { return poster_; }
    SpinnerView* spinner() const { return spinner_; }
    QWidget* message() const { return message_; }
    Label* messageLabel() const { return messageLabel_; }
    QPushButton* retryButton() const { return retryButton_; }
    StageRoundButton* previousButton() const { return previousButton_; }
    StageRoundButton* nextButton() const { return nextButton_; }
    QWidget* inspectorPanel() const { return panel_; }
    int panelWidth() const { return panelWidth_; }
    // The video inspector, in its player mode, laid over the whole panel.
    VideoInspectorView* inspector() const { return inspector_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void styleStage();
    void stylePanel();
    void connectControls();
    VideoPlayerModel::Surface surface();
    void followInspector(const std::shared_ptr<DetailStore<VideoDetail>>& details);
    void makeModel(std::int64_t videoID, std::shared_ptr<VideosModel> videos);
    void sync();
    void startPlayer(const std::string& url);
    void dropPlayer();
    void layoutViews();
    void setPanelWidth(int width);
    void makeToolbarItems();

    VideoPlayerHooks hooks_;
    std::shared_ptr<VideoPlayerModel> model_;
    ViewerRootView* root_;
    QWidget* stage_;
    RemoteImageView* poster_;
    VideoPlaybackView* playerView_;
    SpinnerView* spinner_;
    QWidget* message_;
    Label* messageLabel_;
    QPushButton* retryButton_;
    StageRoundButton* previousButton_;
    StageRoundButton* nextButton_;
    QWidget* panel_;
    QWidget* divider_;
    VideoInspectorView* inspector_;
    VideoSoundOutput* sound_;
    QMediaPlayer* player_ = nullptr;
    int panelWidth_ = 0;
    QVariantAnimation* panelAnimation_ = nullptr;
    std::vector<ToolbarItem*> items_;
    Lifetime lifetime_;
};

} // namespace korvane
