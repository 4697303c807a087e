#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/VideosScreen/VideoPlayerRules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class PreferenceStore;

// The player's rules over the videos model, without widgets: which video is shown, what the
// stage shows for it (poster, spinner, message, the playing file), the file being prepared and
// the one that plays, the walk through the loaded list and the inspector switch. It follows the
// model through one observation; a preparation answers only while its video and url are still
// the ones shown. The view installs the surface that makes, drops and toggles the real player.
// Main thread only.
class VideoPlayerModel {
public:
    static constexpr const char* inspectorShownKey = "KorvaneVideoPlayerInspectorShown";

    // Whether the file at a url can play here; a failure counts as no.
    using Probe = std::function<Async<bool>(std::string url)>;

    // What the view does for the model. Every member may be left empty.
    struct Surface {
        // A preparation found the file playable: make the player for it and start playback.
        std::function<void(const std::string& url)> startPlayer;
        // Pause and forget the player (there is one).
        std::function<void()> dropPlayer;
        // Play when paused, pause when playing (there is a player).
        std::function<void()> togglePlayback;
        std::function<void()> focus;
        // Spoken to assistive technology.
        std::function<void(const std::string&)> announce;
    };

    // `defaults` keeps the inspector switch; null keeps nothing. Nothing runs before `start`.
    static std::shared_ptr<VideoPlayerModel> make(std::int64_t videoID, std::shared_ptr<VideosModel> videos,
                                                  Probe probe, PreferenceStore* defaults,
                                                  Surface surface = {});
    ~VideoPlayerModel();

    void setSurface(Surface surface) { surface_ = std::move(surface); }
    // Follows the videos model from now on: the first refresh runs at once.
    void start();
    // Told after the player stopped on a close request.
    Event<> onClose;
    // Something the view shows changed: read the model again. At the end of a refresh it is told
    // before onChromeChange.
    Event<> onChange;
    // Told at the end of every refresh.
    Event<> onChromeChange;
    // The user asked Tobrin about the video shown.
    Event<TobrinHandoff> onAskTobrin;

    std::int64_t videoID() const { return videoID_; }
    const std::shared_ptr<VideosModel>& videos() const { return videos_; }
    std::optional<VideoSummary> currentVideo() const;
    std::optional<VideoDetail> currentDetail() const;
    std::string title() const;
    std::optional<std::string> subtitle() const;

    // What the stage shows now.
    VideoPlayerPhase phase() const { return phase_; }
    bool playerVisible() const { return playerVisible_; }
    bool posterVisible() const { return posterVisible_; }
    const std::optional<std::string>& posterURL() const { return posterURL_; }
    std::optional<double> posterAspect() const { return posterAspect_; }
    bool spinning() const { return spinning_; }
    bool messageVisible() const { return messageVisible_; }
    const std::string& messageText() const { return messageText_; }
    bool retryVisible() const { return retryVisible_; }
    VideoNeighbours neighbours() const { return neighbours_; }
    std::optional<VideoInspectorContent> inspectorContent() const { return inspectorContent_; }

    // The file: the url being prepared or played, and whether a player exists for it.
    const std::optional<std::string>& playingURL() const { return playingURL_; }
    bool hasPlayer() const { return hasPlayer_; }
    bool preparing() const { return preparation_.has_value() && !preparation_->isFinished(); }
    bool unplayable() const { return unplayable_; }

    bool inspectorShown() const { return inspectorShown_; }
    // Flips the switch and keeps it; answers the new value.
    bool toggleInspector();

    void refresh();
    void show(std::int64_t id);
    void previous();
    void next();
    void retry();
    void close();
    void askTobrin();
    void openJourney(std::int64_t id, const std::function<void(ScreenRoute)>& showRoute) const;
    // Whether the key was the player's.
    bool handleKey(const VideoKeyPress& press);
    void stopPlayback();

private:
    VideoPlayerModel(std::int64_t videoID, std::shared_ptr<VideosModel> videos, Probe probe,
                     PreferenceStore* defaults, Surface surface);

    void play(const std::string& url);
    void showMessage(const std::optional<std::string>& text, bool retry);

    std::int64_t videoID_;
    std::shared_ptr<VideosModel> videos_;
    Probe probe_;
    PreferenceStore* defaults_;
    Surface surface_;
    bool started_ = false;

    VideoPlayerPhase phase_ = VideoPlayerPhase::loading;
    bool playerVisible_ = false;
    bool posterVisible_ = true;
    std::optional<std::string> posterURL_;
    std::optional<double> posterAspect_;
    bool spinning_ = false;
    bool messageVisible_ = false;
    std::string messageText_;
    bool retryVisible_ = false;
    VideoNeighbours neighbours_;
    std::optional<VideoInspectorContent> inspectorContent_;

    std::optional<std::string> playingURL_;
    bool hasPlayer_ = false;
    std::optional<Task<void>> preparation_;
    std::uint64_t preparationGeneration_ = 0;
    bool unplayable_ = false;
    bool inspectorShown_ = true;
    Lifetime lifetime_;
};

} // namespace korvane
