/*
 * Joins the video grid, the inspector and the player laid over both to one shared model. Requests
 * from the grid and the inspector end in the same few methods for playing, deleting and handing
 * off, while the observers carry the model's state to the subtitle and the inspector and pick up
 * routes. The open player is the base class's stage, so a null player() means that the grid is
 * what the user sees. A play request that comes while the screen is not showing waits in
 * pendingPlay_ for appeared().
 */
#include "KorvaneApp/VideosScreen/VideosScreen.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/VideosScreen/VideoDeleteSheet.h"
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"
#include "KorvaneApp/VideosScreen/VideoPlaybackView.h"
#include "KorvaneApp/VideosScreen/VideosGridController.h"
#include "Text/Locale.h"

#include <QAction>
#include <QMediaPlayer>
#include <algorithm>

namespace korvane {

// The base class is initialised before the members, so hooks.defaults is read before hooks is
// moved from. The constructor's body must use hooks_, not hooks.
VideosScreen::VideosScreen(AppControlling& app, std::shared_ptr<VideosModel> model, VideosScreenHooks hooks,
                           QWidget* parent)
    : MediaBrowserScreen(QStringLiteral("Videos"), QStringLiteral("videos"), hooks.defaults, parent)
    , model_(std::move(model))
    , hooks_(std::move(hooks)) {
    // The grid and the inspector get the same pipeline, the shared one when the hooks name none.
    RemoteImagePipeline& pipeline = hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared();

    grid_ = new VideosGridController(app, hooks_.uploads, model_, &pipeline);
    grid_->onPlay.subscribe(lifetime_, [this](std::int64_t id) { openPlayer(id); });
    grid_->onDelete.subscribe(lifetime_, [this](const VideoSummary& video) { presentDeleteSheet(video); });
    grid_->onAskTobrin.subscribe(lifetime_, [this](std::int64_t id) { handOffToTobrin(id); });

    inspector_ = std::make_unique<VideosInspectorController>(pipeline);
    VideoInspectorView* view = inspector_->inspector();
    view->onOpenJourney.subscribe(
        lifetime_, [this](std::int64_t id) { hooks_.showRoute(ScreenRoute::journey(std::to_string(id))); });
    view->onPlay.subscribe(lifetime_, [this](std::int64_t id) { openPlayer(id); });
    view->onAskTobrin.subscribe(lifetime_, [this](std::int64_t id) { handOffToTobrin(id); });
    view->onDelete.subscribe(lifetime_, [this](const VideoSummary& video) { presentDeleteSheet(video); });
    view->onRetry.subscribe(lifetime_, [this](std::int64_t id) { (void)model_->details()->load(id, true); });

    setPanes(grid_, grid_->collectionView(), inspector_->view());

    observe(&VideosScreen::updateSubtitle);
    observe(&VideosScreen::updateInspector);
    observe(&VideosScreen::applyInspectorShown);
    observe(&VideosScreen::consumePendingRoute);
}

VideosScreen::~VideosScreen() = default;

// ---- Chrome ----

std::optional<QString> VideosScreen::chromeTitle() const {
    if (!player()) {
        return QStringLiteral("Videos");
    }
    if (const auto video = player()->currentVideo()) {
        return QString::fromStdString(video->displayTitle());
    }
    return QStringLiteral("Video");
}

void VideosScreen::addFiles() {
    // This hook has no default in VideosScreenHooks, unlike the route and assistant hooks, and
    // calling an empty std::function throws.
    if (hooks_.addFiles) {
        hooks_.addFiles(false);
    }
}

// ---- Commands ----

bool VideosScreen::respondsTo(const QString& name) const {
    return name == u"askTobrin:" || name == u"toggleInspector:" || name == u"addFiles:" ||
           name == u"addFolder:" || name == u"refresh:";
}

// Besides telling whether a command can run, this updates the check mark of the action that asks.
// The mark follows the panel in view: the player's own while it is open, otherwise the grid's
// inspector.
bool VideosScreen::validate(const Command& command) const {
    if (command.name == u"askTobrin:") {
        return player() || model_->selectedVideo().has_value();
    }
    if (command.name == u"toggleInspector:") {
        if (auto* action = qobject_cast<QAction*>(command.sender)) {
            action->setCheckable(true);
            action->setChecked(player() ? player()->inspectorShown() : model_->inspectorShown());
        }
    }
    return true;
}

void VideosScreen::perform(const Command& command) {
    if (command.name == u"askTobrin:") {
        askTobrin();
    } else if (command.name == u"toggleInspector:") {
        toggleInspector();
    } else if (command.name == u"addFiles:" || command.name == u"addFolder:") {
        if (hooks_.addFiles) {
            hooks_.addFiles(command.name == u"addFolder:");
        }
    } else if (command.name == u"refresh:") {
        (void)model_->query()->refetch();
    }
}

void VideosScreen::askTobrin() {
    // While the player is open its video wins over the grid's selection, which may be a different
    // one.
    const std::optional<std::int64_t> id =
        player() ? std::optional(player()->videoID()) : model_->selectedID();
    if (!id) {
        if (hooks_.beep) {
            hooks_.beep();
        }
        return;
    }
    handOffToTobrin(*id);
}

void VideosScreen::handOffToTobrin(std::int64_t videoID) {
    hooks_.askTobrin(TobrinHandoff::video(std::to_string(videoID)));
}

// Uses player() unchecked, so it may be called only while the stage is up; the same holds for
// focusStage().
void VideosScreen::toggleStagePanel() {
    player()->togglePanel();
}

// ---- Observations ----

void VideosScreen::updateSubtitle() {
    const VideosScreenState state = model_->screenState(Text::Locale::current());
    std::optional<std::string> subtitle;
    // "Loading…" never reaches the window: a subtitle once a page is there.
    if (const auto& pages = model_->query()->pages(); pages && !pages->empty()) {
        subtitle = state.subtitle;
    }
    showSubtitle(std::move(subtitle));
}

void VideosScreen::updateInspector() {
    const std::optional<VideoSummary> video = model_->selectedVideo();
    if (!video) {
        inspector_->inspector()->show(std::nullopt);
        return;
    }
    auto shown = model_->details()->inspect(video->id, model_->inspectorShown());
    VideoInspectorView::Content content;
    content.video = *video;
    // Loading is what remains when there is neither a detail nor a failure, so either of them ends
    // it.
    content.loading = !shown.detail && !shown.failure;
    content.detail = std::move(shown.detail);
    content.error = std::move(shown.failure);
    inspector_->inspector()->show(std::move(content));
}

void VideosScreen::consumePendingRoute() {
    const auto target = resolveVideoRoute(hooks_.pendingRoute(), dedupeVideosByID(model_->videos()));
    if (!target) {
        return; // none, or another screen's
    }
    // Cleared before it is acted on, so that a run set off by the changes below finds no route and
    // does not open the player again. An invalid target is cleared too, or each later run would
    // resolve it anew.
    hooks_.clearPendingRoute();
    switch (target->kind) {
    case VideoRouteTarget::Kind::loaded:
        // Selected here although openPlayer() selects as well: that method returns before
        // selecting when the screen is not showing.
        model_->setSelectedID(target->id);
        grid_->scrollTo(target->id);
        openPlayer(target->id);
        break;
    case VideoRouteTarget::Kind::notLoaded:
        // The player loads the video itself.
        openPlayer(target->id);
        break;
    case VideoRouteTarget::Kind::invalid:
        break;
    }
}

// ---- Player ----

void VideosScreen::openPlayer(std::int64_t videoID) {
    // Just the latest request is kept: asking for video 7 and then for 9 while the screen is away
    // opens 9 when it appears.
    if (!onScreen()) {
        pendingPlay_ = videoID;
        return;
    }
    const auto loaded = dedupeVideosByID(model_->videos());
    // A route can name a video outside the loaded pages. The player still opens it, but the
    // selection stays where it was, as the grid has no such item to select.
    if (std::any_of(loaded.begin(), loaded.end(),
                    [videoID](const VideoSummary& v) { return v.id == videoID; })) {
        model_->setSelectedID(videoID);
    }
    // An open player changes its video in place, so the stage and the subscriptions below are set
    // up once per opening.
    if (player()) {
        player()->showVideo(videoID);
        return;
    }
    // Works on a copy, so hooks_.player stays as it was given for the next opening. The player's
    // own pipeline and defaults win, and the screen's fill in where they are null.
    VideoPlayerHooks hooks = hooks_.player;
    if (!hooks.pipeline) {
        hooks.pipeline = hooks_.pipeline;
    }
    if (!hooks.defaults) {
        hooks.defaults = hooks_.defaults;
    }
    auto* controller = new VideoPlayerController(videoID, model_, std::move(hooks), this);
    controller->onClose.subscribe(lifetime_, whileStage(controller, [this] { closePlayer(); }));
    controller->onChromeChange.subscribe(lifetime_, whileStage(controller, [this] { chromeChanged(); }));
    // Shown at once under a picture of the grid that fades away, taken before the window turns
    // dark for the stage: the player takes the keys from the start.
    presentStage(controller, controller, playerFadeDuration);
    controller->focusPlayer();
}

void VideosScreen::closePlayer() {
    VideoPlayerController* old = player();
    if (!old) {
        return;
    }
    // This is the media player inside the controller, not the screen's player(), and it can be
    // null. It is paused while the stage is still up.
    if (QMediaPlayer* playing = old->player()) {
        playing->pause();
    }
    // Hidden at once, a fade-in still running ends with it.
    dismissStage(0);
    if (onScreen()) {
        focusGrid();
    }
}

void VideosScreen::focusStage() {
    player()->focusPlayer();
}

// ---- Deleting ----

void VideosScreen::presentDeleteSheet(const VideoSummary& video) {
    // One sheet at a time: deleting_ stays set until the callback given to present() resets it,
    // and further requests are dropped until then.
    if (deleting_ || !onScreen()) {
        return;
    }
    std::weak_ptr<VideosModel> weakModel = model_;
    deleting_ = VideoDeleteSheet::make(video, [weakModel, id = video.id]() -> Async<void> {
        // The sheet's action does not keep the model alive by itself. Once locked, the local
        // pointer lives in the coroutine and holds the model until the deletion has finished; if
        // the model is already gone, nothing is deleted.
        auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        co_await model->deleteVideo(id);
    });
    // The callback may run after the screen is destroyed; the QPointer is null by then and the
    // reset is skipped.
    QPointer<VideosScreen> weak(this);
    deleting_->present(window(), [weak] {
        if (weak) {
            weak->deleting_.reset();
        }
    });
}

// ---- Appearance ----

void VideosScreen::setActive(bool active) {
    model_->active = active;
    if (active) {
        model_->query()->refetchIfStale();
    }
}

void VideosScreen::appeared() {
    // The id is taken out before openPlayer() runs, so it is played once and not again at the next
    // appearance. The route is handled after it, so when both are waiting the route's video is the
    // one left in the player.
    if (const auto id = std::exchange(pendingPlay_, std::nullopt)) {
        openPlayer(*id);
    }
    consumePendingRoute();
}

void VideosScreen::disappearing() {
    // The player stays open and shows again when the screen comes back; a picture floating in
    // picture in picture plays on, which is what it is for.
    VideoPlayerController* shown = player();
    if (shown && shown->player() && !shown->playerView()->isPictureInPictureShown()) {
        shown->player()->pause();
    }
}

} // namespace korvane
