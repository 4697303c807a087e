#include "KorvaneApp/VideosScreen/VideosScreen.h"

#include "Concurrency/MainActor.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryScreen.h"
#include "KorvaneApp/VideosScreen/VideoDeleteSheet.h"
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"
#include "KorvaneApp/VideosScreen/VideoPlaybackView.h"
#include "KorvaneApp/VideosScreen/VideosGridController.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "Text/Locale.h"
#include "UI/Animation.h"
#include "UI/WidgetFade.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QToolButton>
#include <algorithm>

namespace korvane {

VideosScreen::VideosScreen(AppControlling& app, std::shared_ptr<VideosModel> model, VideosScreenHooks hooks,
                           QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , hooks_(std::move(hooks))
    , root_(new LibraryRootView(this))
    , split_(new LibrarySplitController(hooks_.defaults, root_)) {
    setObjectName("Videos");
    setAccessibleName("Videos");
    QPointer<VideosScreen> weak(this);
    RemoteImagePipeline& pipeline = hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared();

    grid_ = new VideosGridController(app, hooks_.uploads, model_, &pipeline);
    grid_->onPlay = [weak](std::int64_t id) {
        if (weak) {
            weak->openPlayer(id);
        }
    };
    grid_->onDelete = [weak](const VideoSummary& video) {
        if (weak) {
            weak->presentDeleteSheet(video);
        }
    };
    grid_->onAskTobrin = [weak](std::int64_t id) {
        if (weak) {
            weak->handOffToTobrin(id);
        }
    };

    inspector_ = std::make_unique<VideosInspectorController>(pipeline);
    VideoInspectorView* view = inspector_->inspector();
    view->onOpenJourney = [weak](std::int64_t id) {
        if (weak) {
            weak->hooks_.showRoute(ScreenRoute::journey(std::to_string(id)));
        }
    };
    view->onPlay = [weak](std::int64_t id) {
        if (weak) {
            weak->openPlayer(id);
        }
    };
    view->onAskTobrin = [weak](std::int64_t id) {
        if (weak) {
            weak->handOffToTobrin(id);
        }
    };
    view->onDelete = [weak](const VideoSummary& video) {
        if (weak) {
            weak->presentDeleteSheet(video);
        }
    };
    view->onRetry = [weak](std::int64_t id) {
        if (weak) {
            (void)weak->model_->details()->load(id, true);
        }
    };

    split_->setPanes(grid_, inspector_->view(), !model_->inspectorShown());
    split_->onToggleInspector = [weak] {
        if (weak) {
            weak->toggleInspectorPanel();
        }
    };
    root_->onFocus = [weak] {
        if (weak) {
            weak->focusContent();
        }
    };
    auto* layout = new QHBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);

    const auto observe = [&](void (VideosScreen::*step)()) {
        observers_.emplace_back([weak, step] {
            if (weak) {
                (weak.data()->*step)();
            }
        });
    };
    observe(&VideosScreen::updateSubtitle);
    observe(&VideosScreen::updateInspector);
    observe(&VideosScreen::applyInspectorShown);
    observe(&VideosScreen::consumePendingRoute);
}

VideosScreen::~VideosScreen() {
    *alive_ = false;
    observers_.clear();
}

bool VideosScreen::onScreen() const {
    return window() && window()->isVisible() && isVisible();
}

// ---- Chrome ----

std::vector<ToolbarItem*> VideosScreen::toolbarItems() {
    if (player_) {
        return player_->toolbarItems();
    }
    makeToolbarItems();
    return items_;
}

std::optional<QString> VideosScreen::chromeTitle() const {
    if (!player_) {
        return QStringLiteral("Videos");
    }
    if (const auto video = player_->currentVideo()) {
        return QString::fromStdString(video->displayTitle());
    }
    return QStringLiteral("Video");
}

std::optional<QString> VideosScreen::chromeSubtitle() const {
    if (player_) {
        return player_->chromeSubtitle();
    }
    return subtitle_ ? std::optional(QString::fromStdString(*subtitle_)) : std::nullopt;
}

void VideosScreen::makeToolbarItems() {
    if (!items_.empty()) {
        return;
    }
    // The flexible space puts the items at the window's trailing edge.
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const auto button = &ToolbarSymbolButton::bordered;
    auto* add = button("plus", "Add Files", "Add Files… (Ctrl+O)");
    connect(add, &QToolButton::clicked, this, [this] {
        if (hooks_.addFiles) {
            hooks_.addFiles(false);
        }
    });
    auto* toggle = button("sidebar.trailing", "Inspector", "Show or Hide the Inspector (Ctrl+I)");
    connect(toggle, &QToolButton::clicked, this, [this] { toggleInspectorPanel(); });
    items_ = {new ToolbarItem("flexibleSpace", space, this),
              new ToolbarItem("korvane.videos.addFiles", add, this),
              new ToolbarItem("korvane.videos.inspector", toggle, this)};
    items_[1]->setText("Add Files");
    items_[2]->setText("Inspector");
}

// ---- Commands ----

bool VideosScreen::respondsTo(const QString& name) const {
    return name == u"askTobrin:" || name == u"toggleInspector:" || name == u"addFiles:" ||
           name == u"addFolder:" || name == u"refresh:";
}

bool VideosScreen::validate(const Command& command) const {
    if (command.name == u"askTobrin:") {
        return player_ || model_->selectedVideo().has_value();
    }
    if (command.name == u"toggleInspector:") {
        if (auto* action = qobject_cast<QAction*>(command.sender)) {
            action->setCheckable(true);
            action->setChecked(player_ ? player_->inspectorShown() : model_->inspectorShown());
        }
    }
    return true;
}

void VideosScreen::perform(const Command& command) {
    if (command.name == u"askTobrin:") {
        askTobrin();
    } else if (command.name == u"toggleInspector:") {
        toggleInspectorPanel();
    } else if (command.name == u"addFiles:" || command.name == u"addFolder:") {
        if (hooks_.addFiles) {
            hooks_.addFiles(command.name == u"addFolder:");
        }
    } else if (command.name == u"refresh:") {
        (void)model_->query()->refetch();
    }
}

void VideosScreen::askTobrin() {
    const std::optional<std::int64_t> id = player_ ? std::optional(player_->videoID()) : model_->selectedID();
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

void VideosScreen::toggleInspectorPanel() {
    if (player_) {
        player_->togglePanel();
        return;
    }
    // A folded inspector opens, an open one folds, whatever an animation left half done.
    model_->setInspectorShown(split_->inspectorCollapsed());
    applyInspectorShown();
}

// ---- Observations ----

void VideosScreen::updateSubtitle() {
    const VideosScreenState state = model_->screenState(Text::Locale::current());
    std::optional<std::string> subtitle;
    // "Loading…" never reaches the window: a subtitle once a page is there.
    if (const auto& pages = model_->query()->pages(); pages && !pages->empty()) {
        subtitle = state.subtitle;
    }
    if (subtitle == subtitle_) {
        return;
    }
    subtitle_ = std::move(subtitle);
    if (!player_) {
        chromeChanged();
    }
}

void VideosScreen::updateInspector() {
    const std::optional<VideoSummary> video = model_->selectedVideo();
    if (!video) {
        inspector_->inspector()->show(std::nullopt);
        return;
    }
    const auto& store = model_->details();
    const auto& details = store->details();
    const auto& failures = store->failures();
    const auto detail = details.find(video->id);
    const auto failure = failures.find(video->id);
    const bool stored = detail != details.end();
    const bool failed = failure != failures.end();
    // Nothing is fetched for a folded inspector: it loads when it opens.
    if (!stored && !failed && !store->isLoading(video->id) && model_->inspectorShown()) {
        (void)store->load(video->id);
    }
    VideoInspectorView::Content content;
    content.video = *video;
    if (stored) {
        content.detail = detail->second;
    }
    content.loading = !stored && !failed;
    if (failed) {
        content.error = failure->second;
    }
    inspector_->inspector()->show(std::move(content));
}

void VideosScreen::applyInspectorShown() {
    const bool shown = model_->inspectorShown();
    if (split_->inspectorCollapsed() == shown) {
        split_->setInspectorCollapsed(!shown, motionAllowed(this));
    }
}

void VideosScreen::consumePendingRoute() {
    const auto target = resolveVideoRoute(hooks_.pendingRoute(), dedupeVideosByID(model_->videos()));
    if (!target) {
        return; // none, or another screen's
    }
    hooks_.clearPendingRoute();
    switch (target->kind) {
    case VideoRouteTarget::Kind::loaded:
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
    if (!onScreen()) {
        pendingPlay_ = videoID;
        return;
    }
    const auto loaded = dedupeVideosByID(model_->videos());
    if (std::any_of(loaded.begin(), loaded.end(),
                    [videoID](const VideoSummary& v) { return v.id == videoID; })) {
        model_->setSelectedID(videoID);
    }
    if (player_) {
        player_->showVideo(videoID);
        return;
    }
    VideoPlayerHooks hooks = hooks_.player;
    if (!hooks.pipeline) {
        hooks.pipeline = hooks_.pipeline;
    }
    if (!hooks.defaults) {
        hooks.defaults = hooks_.defaults;
    }
    auto* controller = new VideoPlayerController(videoID, model_, std::move(hooks), this);
    QPointer<VideosScreen> weak(this);
    // A player already on its way out is no longer the one it could close.
    controller->onClose = [weak, self = QPointer<VideoPlayerController>(controller)] {
        if (weak && self && weak->player_ == self) {
            weak->closePlayer();
        }
    };
    controller->onChromeChange = [weak] {
        if (weak && weak->player_) {
            weak->chromeChanged();
        }
    };
    controller->setGeometry(rect());
    controller->raise();
    player_ = controller;
    // Shown at once under a picture of the grid that fades away, taken before the window turns
    // dark for the stage: the player takes the keys from the start.
    fadeWidget(controller, FadeDirection::in, playerFadeDuration);
    stageChrome_.enter(this);
    chromeChanged();
    player_->focusPlayer();
}

void VideosScreen::closePlayer() {
    if (!player_) {
        return;
    }
    VideoPlayerController* old = player_.data();
    player_.clear();
    if (QMediaPlayer* playing = old->player()) {
        playing->pause();
    }
    stageChrome_.restore(this);
    chromeChanged();
    // It may be inside its own close callback: it goes once that has returned. Hidden at once,
    // a fade-in still running ends with it.
    fadeWidget(old, FadeDirection::out, 0);
    old->deleteLater();
    if (onScreen()) {
        grid_->collectionView()->setFocus(Qt::OtherFocusReason);
    }
}

void VideosScreen::focusContent() {
    if (player_) {
        player_->focusPlayer();
    } else if (onScreen()) {
        grid_->collectionView()->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Deleting ----

void VideosScreen::presentDeleteSheet(const VideoSummary& video) {
    if (deleting_ || !onScreen()) {
        return;
    }
    std::weak_ptr<VideosModel> weakModel = model_;
    deleting_ = VideoDeleteSheet::make(video, [weakModel, id = video.id]() -> Async<void> {
        auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        co_await model->deleteVideo(id);
    });
    QPointer<VideosScreen> weak(this);
    deleting_->present(window(), [weak] {
        if (weak) {
            weak->deleting_.reset();
        }
    });
}

// ---- Appearance ----

void VideosScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->active = true;
    model_->query()->refetchIfStale();
    if (player_) {
        stageChrome_.enter(this);
    }
    if (const auto id = std::exchange(pendingPlay_, std::nullopt)) {
        openPlayer(*id);
    }
    consumePendingRoute();
}

void VideosScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The player stays open and shows again when the screen comes back; a picture floating in
    // picture in picture plays on, which is what it is for.
    if (player_ && player_->player() && !player_->playerView()->isPictureInPictureShown()) {
        player_->player()->pause();
    }
    stageChrome_.restore(this);
    model_->active = false;
}

void VideosScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    root_->setGeometry(rect());
    if (player_) {
        player_->setGeometry(rect());
    }
}

} // namespace korvane
