/*
 * Puts one video on a stage with an inspector panel beside it and joins these views to a player
 * model. The model answers clicks, keys and commands in two ways: its change events make sync()
 * rewrite the views from its state, and the surface it was given starts, drops, toggles and
 * focuses the player. The media player belongs to this widget and is lent to the sound output and
 * the playback view. The panel's width is one shared number that the layout reads and the toggle
 * animates.
 */
#include "KorvaneApp/VideosScreen/VideoPlayerController.h"

#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"
#include "KorvaneApp/VideosScreen/VideoPlaybackView.h"
#include "KorvaneApp/VideosScreen/VideoSoundOutput.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "Media/PlayableProbe.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvane {

// The order matters: followInspector() gets the detail store before makeModel() moves `videos`
// away, and start() waits until the model's events are subscribed. Children made later lie above
// earlier ones, so the player covers the poster, and the spinner, message and arrows lie over
// both. The first panel width is set without animation.
VideoPlayerController::VideoPlayerController(std::int64_t videoID, std::shared_ptr<VideosModel> videos,
                                             VideoPlayerHooks hooks, QWidget* parent)
    : QWidget(parent)
    , hooks_(std::move(hooks))
    , root_(new ViewerRootView(this))
    , stage_(new QWidget(root_))
    , poster_(new RemoteImageView(stage_, hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared()))
    , playerView_(new VideoPlaybackView(stage_))
    , spinner_(new SpinnerView(32, 7, 14, 2.4, 12, stage_))
    , message_(new QWidget(stage_))
    , messageLabel_(new Label({}, message_))
    , retryButton_(new QPushButton(QStringLiteral("Try Again"), message_))
    , previousButton_(new StageRoundButton("chevron.left", "Previous Video", stage_))
    , nextButton_(new StageRoundButton("chevron.right", "Next Video", stage_))
    , panel_(new QWidget(root_))
    , divider_(new QWidget(panel_))
    , inspector_(new VideoInspectorView(VideoInspectorMode::player, panel_,
                                        hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared()))
    , sound_(new VideoSoundOutput(this)) {
    Appearance::set(this, AppearanceName::dark);
    styleStage();
    stylePanel();
    connectControls();
    followInspector(videos->details());
    makeModel(videoID, std::move(videos));
    panelWidth_ = model_->inspectorShown() ? inspectorWidth : 0;
    panel_->setVisible(model_->inspectorShown());
    model_->start();
    layoutViews();
}

// The stage: the poster, the player, the spinner and the message with its retry.
void VideoPlayerController::styleStage() {
    root_->setAccessibleName(QStringLiteral("Video Player"));
    poster_->setEmptyColor(DynamicColor(QColor(Qt::transparent)));
    poster_->setCornerRadius(0);
    poster_->setAccessibleName(QString());
    playerView_->hide();
    playerView_->setSound(sound_);
    spinner_->hide();
    // As wide as its text up to 320, wrapping only beyond: a plain wrapping label would pick a
    // narrow column of its own.
    messageLabel_->setFont(Brand::font(13, FontWeight::regular()));
    messageLabel_->setTextColor(DynamicColor(QColor(255, 255, 255, 191)));
    messageLabel_->setAlignment(Label::Alignment::center);
    messageLabel_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    messageLabel_->setMaximumNumberOfLines(0);
    messageLabel_->setPreferredMaxLayoutWidth(320);
    auto* stack = new QVBoxLayout(message_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(messageLabel_, 0, Qt::AlignHCenter);
    stack->addWidget(retryButton_, 0, Qt::AlignHCenter);
    message_->hide();
    retryButton_->hide();
}

void VideoPlayerController::stylePanel() {
    panel_->setAutoFillBackground(true);
    QPalette panelColour = panel_->palette();
    panelColour.setColor(QPalette::Window, QColor(20, 20, 20));
    panel_->setPalette(panelColour);
    divider_->setAutoFillBackground(true);
    QPalette line = divider_->palette();
    line.setColor(QPalette::Window, QColor(255, 255, 255, 20));
    divider_->setPalette(line);
}

// The keys, the cancel command and the stage's buttons.
void VideoPlayerController::connectControls() {
    // Turns the Qt event into the plain press the model takes, and hands its answer back to the
    // root. Space is told by its key code, so it arrives as one blank whatever text the event
    // carries. The keypad flag is not in the mask, so keypad keys count as unmodified.
    root_->onKey = [this](QKeyEvent* event) {
        VideoKeyPress press;
        press.modified = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                Qt::MetaModifier)) != 0;
        press.escape = event->key() == Qt::Key_Escape;
        press.characters = event->key() == Qt::Key_Space ? " " : event->text().toStdString();
        return model_->handleKey(press);
    };
    // Escape and Ctrl+. reach the root as the cancel command.
    root_->onCancel.subscribe(lifetime_, [this] { model_->close(); });
    QObject::connect(previousButton_, &QPushButton::clicked, this, [this] { model_->previous(); });
    QObject::connect(nextButton_, &QPushButton::clicked, this, [this] { model_->next(); });
    QObject::connect(retryButton_, &QPushButton::clicked, this, [this] { model_->retry(); });
    CommandRouting::attach(root_, this);
}

VideoPlayerModel::Surface VideoPlayerController::surface() {
    // The model may be held beyond this view (it is handed out): what it is given to call back
    // checks that the view is still there.
    QPointer<VideoPlayerController> weak(this);
    VideoPlayerModel::Surface surface;
    surface.startPlayer = [weak](const std::string& url) {
        if (weak) {
            weak->startPlayer(url);
        }
    };
    surface.dropPlayer = [weak] {
        if (weak) {
            weak->dropPlayer();
        }
    };
    surface.togglePlayback = [weak] {
        if (weak) {
            weak->playerView_->togglePlayback();
        }
    };
    surface.focus = [weak] {
        if (weak) {
            weak->focusPlayer();
        }
    };
    surface.announce = [weak](const std::string& words) {
        if (!weak) {
            return;
        }
        if (weak->hooks_.announce) {
            weak->hooks_.announce(words);
        } else {
            Announcements::post({words, 50});
        }
    };
    return surface;
}

void VideoPlayerController::followInspector(const std::shared_ptr<DetailStore<VideoDetail>>& details) {
    // The inspector beside the stage opens journeys and loads a failed detail again; the rest of
    // its actions belong to the videos screen.
    inspector_->onOpenJourney.subscribe(
        lifetime_, [this](std::int64_t id) { model_->openJourney(id, hooks_.showRoute); });
    // The store is held weakly, so this subscription does not keep it alive; a retry after it has
    // gone does nothing.
    inspector_->onRetry.subscribe(lifetime_, [store = std::weak_ptr(details)](std::int64_t id) {
        if (auto details = store.lock()) {
            (void)details->load(id, true);
        }
    });
}

// Hooks left unset fall back to PlayableProbe and the standard preferences, so a caller can
// replace either one alone. The subscriptions are tied to lifetime_ and so do not outlast this
// widget, even if the model does.
void VideoPlayerController::makeModel(std::int64_t videoID, std::shared_ptr<VideosModel> videos) {
    VideoPlayerModel::Probe probe = hooks_.probe;
    if (!probe) {
        probe = [](std::string url) { return PlayableProbe::playable(std::move(url)); };
    }
    model_ =
        VideoPlayerModel::make(videoID, std::move(videos), std::move(probe),
                               hooks_.defaults ? hooks_.defaults : &PreferenceStore::standard(), surface());
    model_->onClose.subscribe(lifetime_, [this] { onClose(); });
    model_->onChromeChange.subscribe(lifetime_, [this] { chromeChanged(); });
    model_->onChange.subscribe(lifetime_, [this] { sync(); });
    model_->onAskTobrin.subscribe(lifetime_,
                                  [this](TobrinHandoff handoff) { hooks_.askTobrin(std::move(handoff)); });
}

// The surface is emptied before playback stops, so the model does not call into a widget that is
// being taken down. dropPlayer() is therefore not reached through the model, and the player is
// deleted by hand while the sound and the playback view still exist.
VideoPlayerController::~VideoPlayerController() {
    CommandRouting::detach(root_);
    // The model outlives nothing of this view: its surface calls come back through a weak pointer.
    model_->setSurface({});
    model_->stopPlayback();
    delete player_;
}

// An earlier player goes first, so there is one at a time. Sound and view are attached before the
// source is set, so that the first frame has a sink to go to and the controls follow the player
// from its first change.
void VideoPlayerController::startPlayer(const std::string& url) {
    dropPlayer();
    player_ = new QMediaPlayer(this);
    sound_->attach(player_);
    playerView_->setPlayer(player_);
    player_->setSource(QUrl(QString::fromStdString(url)));
    player_->play();
}

// player_ is emptied first, so a nested call finds nothing to drop. The player must stay alive
// while the view lets go, since the view takes its sink off it; setPlayer(nullptr) also ends full
// screen and the floating window. deleteLater() keeps the object until control is back in the
// event loop, which matters if the call comes from one of its own signals.
void VideoPlayerController::dropPlayer() {
    if (!player_) {
        return;
    }
    QMediaPlayer* gone = std::exchange(player_, nullptr);
    gone->pause();
    sound_->attach(nullptr);
    playerView_->setPlayer(nullptr);
    gone->deleteLater();
}

// Rewrites the stage from the model's whole state, so it can follow any change without knowing
// which one it was. Layout comes last because the message's size depends on the text and the retry
// button set before it.
void VideoPlayerController::sync() {
    const VideoPlayerModel& m = *model_;
    std::optional<RemoteImageSource> source;
    if (m.posterURL()) {
        source = RemoteImageSource{.url = remoteImageAddress(m.posterURL()),
                                   .blurhash = std::nullopt,
                                   .rotation = 0,
                                   .aspect = m.posterAspect()};
    }
    if (poster_->source() != source) {
        poster_->setSource(source);
    }
    poster_->setVisible(m.posterVisible());
    playerView_->setVisible(m.playerVisible());
    // With reduced motion the spinner stays hidden even while the model is busy. The running state
    // is checked so that a sync during a spin does not start it again.
    const bool spin = m.spinning() && !AccessibilitySettings::reduceMotion();
    if (spin && !spinner_->running()) {
        spinner_->show();
        spinner_->start();
    } else if (!spin && spinner_->running()) {
        spinner_->stop();
        spinner_->hide();
    } else if (!spin) {
        spinner_->hide();
    }
    messageLabel_->setText(m.messageText());
    retryButton_->setVisible(m.retryVisible());
    message_->setVisible(m.messageVisible());
    previousButton_->setVisible(!m.neighbours().previousHidden);
    nextButton_->setVisible(!m.neighbours().nextHidden);
    inspector_->show(m.inspectorContent());
    layoutViews();
}

// A request made before the widget is visible is dropped; showEvent() makes it again. The playback
// view takes the focus unless it is hidden, and then the root does, so keys have a receiver in
// either case.
void VideoPlayerController::focusPlayer() {
    if (!window() || !isVisible()) {
        return;
    }
    if (!playerView_->isHidden()) {
        playerView_->setFocus(Qt::OtherFocusReason);
    } else {
        root_->setFocus(Qt::OtherFocusReason);
    }
}

void VideoPlayerController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusPlayer();
}

void VideoPlayerController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// At 1200 x 800 with the panel at 300, the stage is 900 wide and the frame for poster and player
// is 772 x 764 at (64, 12). The arrows, taken as 36 wide, fit in the side margins: one spans 16 to
// 52, the other 848 to 884. Sizes are clamped at 0, so a small window gives an empty frame rather
// than a negative one.
void VideoPlayerController::layoutViews() {
    root_->setGeometry(rect());
    const int w = width();
    const int h = height();
    const int stageWidth = std::max(0, w - panelWidth_);
    stage_->setGeometry(0, 0, stageWidth, h);
    panel_->setGeometry(stageWidth, 0, panelWidth_, h);
    divider_->setGeometry(0, 0, 1, h);
    inspector_->setGeometry(0, 0, panelWidth_, h);
    const QRect frame(64, 12, std::max(0, stageWidth - 128), std::max(0, h - 12 - 24));
    // In full screen the playback view is a window of its own, and a geometry meant for the stage
    // would resize that window.
    if (!playerView_->isFullScreenShown()) {
        playerView_->setGeometry(frame);
    }
    poster_->setGeometry(frame);
    spinner_->move(frame.center().x() - spinner_->width() / 2, frame.center().y() - spinner_->height() / 2);
    // The stack's height follows from the width it gets: the label wraps only when its text is
    // wider than the stack.
    const int messageWidth = std::min(340, std::max(message_->sizeHint().width(), 0));
    // heightForWidth() answers -1 when nothing inside depends on the width; the size hint's height
    // is used then.
    const int fitted = message_->heightForWidth(messageWidth);
    const int messageHeight = fitted >= 0 ? fitted : message_->sizeHint().height();
    message_->setGeometry(frame.center().x() - messageWidth / 2, frame.center().y() - messageHeight / 2,
                          messageWidth, messageHeight);
    previousButton_->move(16, frame.center().y() - 18);
    nextButton_->move(stageWidth - 16 - 36, frame.center().y() - 18);
}

void VideoPlayerController::setPanelWidth(int width) {
    panelWidth_ = width;
    layoutViews();
}

// The model flips first and its answer sets the target. An opening panel is made visible before it
// widens; a closing one is hidden after it has narrowed.
void VideoPlayerController::togglePanel() {
    const bool shown = model_->toggleInspector();
    const int target = shown ? inspectorWidth : 0;
    if (shown) {
        panel_->setVisible(true);
    }
    if (!motionAllowed(this)) {
        // An animation still under way would overwrite the width with its next step, so it is
        // stopped before the jump.
        if (panelAnimation_) {
            panelAnimation_->stop();
        }
        setPanelWidth(target);
        panel_->setVisible(shown);
        return;
    }
    if (!panelAnimation_) {
        panelAnimation_ = new QVariantAnimation(this);
        panelAnimation_->setDuration(200);
        panelAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(panelAnimation_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) { setPanelWidth(value.toInt()); });
    }
    panelAnimation_->stop();
    // The finished handler holds the direction of its own toggle, so the one from the toggle
    // before is removed; otherwise handlers would pile up. Stopping an animation midway does not
    // emit finished.
    QObject::disconnect(panelAnimation_, &QVariantAnimation::finished, this, nullptr);
    // A panel being closed goes only once it has narrowed to nothing, unless a later toggle
    // opened it again.
    QObject::connect(panelAnimation_, &QVariantAnimation::finished, this, [this, shown] {
        if (model_->inspectorShown() == shown) {
            panel_->setVisible(shown);
        }
    });
    // Starting from the present width lets a toggle turn round midway: a closing panel caught at
    // 120 opens again from 120 without a jump.
    panelAnimation_->setStartValue(panelWidth_);
    panelAnimation_->setEndValue(target);
    panelAnimation_->start();
}

// The items are made at the first call and kept, so later calls return the same ones and their
// buttons are connected once.
std::vector<ToolbarItem*> VideoPlayerController::toolbarItems() {
    if (items_.empty()) {
        makeToolbarItems();
    }
    return items_;
}

void VideoPlayerController::makeToolbarItems() {
    const QFont font = Brand::font(13, FontWeight::medium()).qfont();
    const auto button = [&](const QString& title, const char* symbol, int size, FontWeight weight,
                            const QString& tip, const QString& accessible) {
        auto* control = new QToolButton();
        control->setText(title);
        // A symbol that cannot be made leaves the button without an image.
        if (const auto image = SymbolImage::named(symbol, size, weight)) {
            control->setIcon(QIcon(QPixmap::fromImage(image->render(2, QColor(Qt::white)))));
        }
        control->setToolButtonStyle(title.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        control->setFont(font);
        control->setToolTip(tip);
        control->setAccessibleName(accessible);
        return control;
    };
    auto* back = button(QStringLiteral("Videos"), "chevron.backward", 12, FontWeight::semibold(),
                        QStringLiteral("Back to Videos (Esc)"), QStringLiteral("Back to Videos"));
    QObject::connect(back, &QToolButton::clicked, this, [this] { model_->close(); });
    auto* tobrin =
        button(QStringLiteral("Ask Tobrin"), "sparkles", 12, FontWeight::medium(),
               QStringLiteral("Ask Tobrin about this video (Ctrl+J)"), QStringLiteral("Ask Tobrin"));
    QObject::connect(tobrin, &QToolButton::clicked, this, [this] { model_->askTobrin(); });
    auto* info = button(QString(), "info.circle", 14, FontWeight::regular(),
                        QStringLiteral("Show or Hide Info (Ctrl+I)"), QStringLiteral("Info"));
    QObject::connect(info, &QToolButton::clicked, this, [this] { togglePanel(); });
    auto* backItem = new ToolbarItem(QStringLiteral("korvane.player.back"), back, this);
    // The way back leads, before the video's facts in the subtitle.
    backItem->setNavigational(true);
    items_ = {backItem, new ToolbarItem(QStringLiteral("korvane.player.tobrin"), tobrin, this),
              new ToolbarItem(QStringLiteral("korvane.player.info"), info, this)};
}

std::optional<QString> VideoPlayerController::chromeTitle() const {
    return QString::fromStdString(model_->title());
}

std::optional<QString> VideoPlayerController::chromeSubtitle() const {
    const auto text = model_->subtitle();
    if (!text) {
        return std::nullopt;
    }
    return QString::fromStdString(*text);
}

// These names must match the ones perform() handles: a name accepted here alone would do nothing
// when it is performed.
bool VideoPlayerController::respondsTo(const QString& name) const {
    return name == u"askTobrin:" || name == u"toggleInspector:";
}

bool VideoPlayerController::validate(const Command& command) const {
    // "Show Info" is marked while the panel is open; every command is enabled here.
    if (command.name == u"toggleInspector:") {
        // The mark is read from the model at each validation, so it also follows toggles made with
        // the Info button. A sender that is not a QAction is left as it is.
        if (auto* action = qobject_cast<QAction*>(command.sender)) {
            action->setCheckable(true);
            action->setChecked(model_->inspectorShown());
        }
    }
    return true;
}

// The command takes the same way as the Info button, so the model and the panel change together.
void VideoPlayerController::perform(const Command& command) {
    if (command.name == u"askTobrin:") {
        model_->askTobrin();
    } else if (command.name == u"toggleInspector:") {
        togglePanel();
    }
}

} // namespace korvane
