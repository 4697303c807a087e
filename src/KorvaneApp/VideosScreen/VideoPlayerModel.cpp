/*
 * Turns the videos model's state into what the player's stage shows and runs the file from probe
 * to playback. Refreshing reads the detail, failure and loaded list, lets videoPlayerState choose
 * a phase, and starts preparing the file when that phase is playing. The probe answers later: a
 * playable file gets a player through the surface, and a refusal sets a flag and refreshes again.
 * Switching videos, retrying and closing work on the same url, flag and generation counter, so the
 * order in which these are reset matters.
 */
#include "KorvaneApp/VideosScreen/VideoPlayerModel.h"

#include "Concurrency/CancellationError.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <exception>

namespace korvane {

std::shared_ptr<VideoPlayerModel> VideoPlayerModel::make(std::int64_t videoID,
                                                         std::shared_ptr<VideosModel> videos, Probe probe,
                                                         PreferenceStore* defaults, Surface surface) {
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<VideoPlayerModel>(
        new VideoPlayerModel(videoID, std::move(videos), std::move(probe), defaults, std::move(surface)));
}

void VideoPlayerModel::start() {
    if (started_) {
        return;
    }
    started_ = true;
    // The guard above keeps a second call from adding another observation, which would run every
    // refresh twice.
    lifetime_.own(std::make_unique<Observing>([this] { refresh(); }));
}

VideoPlayerModel::VideoPlayerModel(std::int64_t videoID, std::shared_ptr<VideosModel> videos, Probe probe,
                                   PreferenceStore* defaults, Surface surface)
    : videoID_(videoID)
    , videos_(std::move(videos))
    , probe_(std::move(probe))
    , defaults_(defaults)
    , surface_(std::move(surface)) {
    // A missing switch, or one of another type, leaves the panel open.
    if (defaults_) {
        inspectorShown_ = defaults_->boolValue(inspectorShownKey).value_or(true);
    }
}

VideoPlayerModel::~VideoPlayerModel() = default;

// The loaded detail wins over the list row, so a video outside the loaded list is still described
// once its detail is there. Empty while neither knows it.
std::optional<VideoSummary> VideoPlayerModel::currentVideo() const {
    if (auto detail = videos_->details()->detail(videoID_)) {
        return detail->video;
    }
    for (const VideoSummary& video : videos_->videos()) {
        if (video.id == videoID_) {
            return video;
        }
    }
    return std::nullopt;
}

std::optional<VideoDetail> VideoPlayerModel::currentDetail() const {
    return videos_->details()->detail(videoID_);
}

std::string VideoPlayerModel::title() const {
    return videoPlayerTitle(currentVideo());
}

std::optional<std::string> VideoPlayerModel::subtitle() const {
    return videoPlayerSubtitle(currentVideo(), currentDetail(), Text::TimeZone::current(),
                               Text::Locale::current());
}

void VideoPlayerModel::refresh() {
    const auto& store = videos_->details();
    const std::optional<VideoDetail> detail = store->detail(videoID_);
    const std::optional<std::string> failure = store->failure(videoID_);
    // A stored failure also holds the load back, so later refreshes don't repeat a failed request;
    // retry() asks for it directly.
    if (!detail && !failure && !store->isLoading(videoID_)) {
        // Asks for the video shown when the task runs, so a switch in between asks for the new one.
        lifetime_.spawn([this]() -> Async<void> {
            videos_->details()->load(videoID_, false);
            co_return;
        });
    }

    const std::optional<VideoSummary> video = currentVideo();
    posterURL_ = video ? video->thumbnailUrl : std::nullopt;
    posterAspect_ = std::nullopt;
    // Sizes that are missing or below 1 leave the aspect empty, which also rules out dividing by
    // zero. 1920 by 1080 gives about 1.78.
    if (video && video->width && video->height && *video->width >= 1 && *video->height >= 1) {
        posterAspect_ = static_cast<double>(*video->width) / static_cast<double>(*video->height);
    }

    neighbours_ = videoNeighbours(videos_->videos(), videoID_);

    if (video) {
        // A detail in hand outranks a failure: the inspector then gets neither the loading mark
        // nor the error.
        inspectorContent_ = VideoInspectorContent{.video = *video,
                                                  .detail = detail,
                                                  .loading = !detail && !failure,
                                                  .error = detail ? std::nullopt : failure};
    } else {
        inspectorContent_.reset();
    }

    const VideoPlayerState state = videoPlayerState(detail, failure, unplayable_);
    // Set before the switch because play() can refuse the url and refresh again from inside it.
    // That inner pass stores the unplayable phase, which this outer pass must not overwrite.
    phase_ = state.phase;
    switch (state.phase) {
    case VideoPlayerPhase::playing:
        showMessage(std::nullopt, false);
        play(*state.url);
        break;
    case VideoPlayerPhase::processing:
        // The detail has no url now, so a file prepared or playing from an earlier one is let go.
        stopPlayback();
        playerVisible_ = false;
        spinning_ = false;
        showMessage(state.message, false);
        break;
    case VideoPlayerPhase::unplayable:
        playerVisible_ = false;
        spinning_ = false;
        showMessage(state.message, false);
        break;
    case VideoPlayerPhase::failed:
        spinning_ = false;
        showMessage(state.message, true);
        break;
    case VideoPlayerPhase::loading:
        showMessage(std::nullopt, false);
        spinning_ = true;
        break;
    }
    onChange();
    onChromeChange();
}

void VideoPlayerModel::play(const std::string& url) {
    // The same url again (a reload of the detail) leaves what plays alone. A reload that passed
    // through the loading state started the spinner; over a prepared file it has nothing to say.
    if (playingURL_ == url) {
        spinning_ = preparing();
        return;
    }
    // Only the web: an address from the service never opens a file or device of this computer.
    if (!webImageAddress(url)) {
        // The flag has to be set before refreshing: videoPlayerState then answers unplayable
        // instead of playing, so play() is not entered again.
        unplayable_ = true;
        refresh();
        return;
    }
    // Must come before the url is stored, since it clears playingURL_.
    stopPlayback();
    playingURL_ = url;
    spinning_ = true;
    playerVisible_ = false;
    posterVisible_ = true;
    const std::uint64_t generation = ++preparationGeneration_;
    const std::int64_t videoID = videoID_;
    Probe probe = probe_;
    // The url is captured by value because the reference belongs to the caller and may be gone
    // when the probe answers. Without a probe the file counts as not playable.
    preparation_ = lifetime_.spawn([this, probe, generation, videoID, url]() -> Async<void> {
        bool playable = false;
        try {
            playable = probe ? co_await probe(url) : false;
        } catch (const CancellationError&) {
            // Passed on so that a cancelled preparation is not mistaken for a file that cannot
            // play.
            throw;
        } catch (...) {
            // A probe that failed says the file cannot play here.
            playable = false;
        }
        // The wait may have outlived a switch, a stop or a new url; such an answer must not touch
        // the state of what is shown now.
        if (preparationGeneration_ != generation || videoID_ != videoID || playingURL_ != url) {
            co_return;
        }
        preparation_.reset();
        spinning_ = false;
        if (playable) {
            hasPlayer_ = true;
            playerVisible_ = true;
            posterVisible_ = false;
            if (surface_.startPlayer) {
                surface_.startPlayer(url);
            }
            onChange();
            if (surface_.focus) {
                surface_.focus();
            }
            co_return;
        }
        unplayable_ = true;
        // Forgetting the url lets a retry probe it again; otherwise play() would take it for the
        // file already in hand and return early.
        playingURL_.reset();
        refresh();
    });
    // The task may finish before spawn returns. Its own reset then ran ahead of the assignment,
    // which would leave a finished handle stored here.
    if (preparation_ && preparation_->isFinished()) {
        preparation_.reset();
    }
}

// Cancels a running preparation, drops the player if there is one, and forgets the url so that the
// same one can be prepared afresh. The visibility flags stay as they are; callers set those.
void VideoPlayerModel::stopPlayback() {
    // A preparation still running answers to nobody from now on.
    ++preparationGeneration_;
    if (preparation_) {
        preparation_->cancel();
        preparation_.reset();
    }
    if (hasPlayer_) {
        // Cleared before the callback, so a nested stop does not drop the player a second time.
        hasPlayer_ = false;
        if (surface_.dropPlayer) {
            surface_.dropPlayer();
        }
    }
    playingURL_.reset();
}

void VideoPlayerModel::showMessage(const std::optional<std::string>& text, bool retry) {
    // Compared before the fields are overwritten. Refreshes that repeat the shown text announce it
    // once; after the message was hidden, the same text is announced again.
    const bool unchanged = messageVisible_ && text && messageText_ == *text;
    messageVisible_ = text.has_value();
    messageText_ = text.value_or("");
    retryVisible_ = retry;
    if (text && !unchanged && surface_.announce) {
        surface_.announce(*text);
    }
}

void VideoPlayerModel::show(std::int64_t id) {
    if (id == videoID_) {
        return;
    }
    // The old file is stopped before the id changes, and the unplayable verdict is cleared because
    // it belonged to the old video.
    stopPlayback();
    videoID_ = id;
    unplayable_ = false;
    // The selection follows only to a video in the loaded list; one opened from elsewhere leaves
    // it alone.
    for (const VideoSummary& video : videos_->videos()) {
        if (video.id == id) {
            videos_->setSelectedID(id);
            break;
        }
    }
    refresh();
    if (surface_.focus) {
        surface_.focus();
    }
}

void VideoPlayerModel::previous() {
    if (const auto id = previousVideoID(videos_->videos(), videoID_)) {
        show(*id);
    }
}

void VideoPlayerModel::next() {
    // Both the target and the need for another page are worked out before the switch, from the
    // list as it stands now. Does nothing on the last loaded video.
    const auto step = nextVideo(videos_->videos(), videoID_);
    if (!step) {
        return;
    }
    show(step->id);
    if (step->fetchMore) {
        videos_->query()->fetchNextPage();
    }
}

void VideoPlayerModel::retry() {
    // Without this the refresh below would answer unplayable again, even with a url in hand.
    unplayable_ = false;
    videos_->details()->load(videoID_, true);
    refresh();
}

void VideoPlayerModel::close() {
    stopPlayback();
    onClose();
}

void VideoPlayerModel::askTobrin() {
    onAskTobrin(TobrinHandoff::video(std::to_string(videoID_)));
}

void VideoPlayerModel::openJourney(std::int64_t id, const std::function<void(ScreenRoute)>& showRoute) const {
    if (showRoute) {
        showRoute(ScreenRoute::journey(std::to_string(id)));
    }
}

// Whether a player exists decides what Space does. A toggle counts as handled even when the
// surface has no callback for it.
bool VideoPlayerModel::handleKey(const VideoKeyPress& press) {
    switch (videoPlayerKeyAction(press, hasPlayer_)) {
    case VideoPlayerKey::unhandled:
        return false;
    case VideoPlayerKey::close:
        close();
        return true;
    case VideoPlayerKey::togglePlayback:
        if (surface_.togglePlayback) {
            surface_.togglePlayback();
        }
        return true;
    }
    return false;
}

// Only onChange is told, as the switch affects neither the phase nor the title. Without a
// preference store the choice lasts as long as this model.
bool VideoPlayerModel::toggleInspector() {
    inspectorShown_ = !inspectorShown_;
    if (defaults_) {
        defaults_->set(inspectorShownKey, inspectorShown_);
    }
    onChange();
    return inspectorShown_;
}

} // namespace korvane
