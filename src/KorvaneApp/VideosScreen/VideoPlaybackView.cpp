/*
 * Draws a media player's video and runs the control bar under it, with full screen and a floating
 * window as other places for the picture. Frames arrive through a video sink, while the player's
 * signals refresh the bar from the player's own state. Clicks and drags go to the player or the
 * sound, and the controls then follow what those report. Full screen and the floating window
 * exclude each other, and taking the player away ends both.
 */
#include "KorvaneApp/VideosScreen/VideoPlaybackView.h"

#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/VideosScreen/VideoPictureInPictureWindow.h"
#include "KorvaneApp/VideosScreen/VideoPlayerRules.h"
#include "KorvaneApp/VideosScreen/VideoSoundOutput.h"
#include "KorvaneApp/Widgets/Brand.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QVideoFrame>
#include <QVideoSink>

namespace korvane {

VideoFrameView::VideoFrameView(QWidget* parent)
    : QWidget(parent)
    , sink_(new QVideoSink(this)) {
    // paintEvent() covers the whole rectangle with black first, so Qt can skip clearing the
    // background; a paintEvent() that left gaps would show stale pixels there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) { take(f); });
}

// A frame that is not valid is passed over, so the last good picture stays up until clear()
// removes it.
void VideoFrameView::take(const QVideoFrame& frame) {
    if (!frame.isValid()) {
        return;
    }
    frame_ = frame.toImage();
    update();
}

void VideoFrameView::clear() {
    frame_ = QImage();
    update();
}

// Without a frame the view is plain black. Otherwise the frame is scaled to the largest size of
// its own shape that fits, and centred: a 1920 x 1080 frame in an 800 x 600 view becomes 800 x
// 450, with 75 of black above and below.
void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull()) {
        return;
    }
    QSizeF fitted = QSizeF(frame_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF at((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                    fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(at, frame_);
}

// Both buttons of a pair such as Play and Pause exist from the start and share one place;
// syncControls() and syncSound() swap which one shows. No sound is known yet, so the closing
// syncSound() dims its controls.
VideoPlaybackView::VideoPlaybackView(QWidget* parent)
    : QWidget(parent)
    , picture_(new VideoFrameView(this))
    , bar_(new QWidget(this))
    , play_(new StageRoundButton("play.fill", "Play", bar_))
    , pause_(new StageRoundButton("pause", "Pause", bar_))
    , scrubber_(new QSlider(Qt::Horizontal, bar_))
    , times_(new QLabel(bar_))
    , mute_(new StageRoundButton("speaker.wave.2.fill", "Mute", bar_))
    , unmute_(new StageRoundButton("speaker.slash.fill", "Unmute", bar_))
    , volume_(new QSlider(Qt::Horizontal, bar_))
    , pipButton_(new StageRoundButton("pip.enter", "Picture in Picture", bar_))
    , fullScreenButton_(new StageRoundButton("arrow.up.left.and.arrow.down.right", "Full Screen", bar_))
    , elsewhere_(new QLabel(QStringLiteral("This video is playing in Picture in Picture."), this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    setPalette(dark);
    scrubber_->setAccessibleName(QStringLiteral("Playback Position"));
    scrubber_->setRange(0, 0);
    scrubber_->setFocusPolicy(Qt::NoFocus);
    times_->setFont(Brand::tabularFont(11, FontWeight::medium()).qfont());
    QPalette text = times_->palette();
    text.setColor(QPalette::WindowText, QColor(255, 255, 255, 191));
    times_->setPalette(text);
    times_->setText(QString::fromStdString(videoPlaybackTimes(0, 0)));
    pause_->hide();
    unmute_->hide();
    volume_->setAccessibleName(QStringLiteral("Volume"));
    volume_->setRange(0, 100);
    volume_->setFocusPolicy(Qt::NoFocus);
    elsewhere_->setFont(Brand::font(13, FontWeight::regular()).qfont());
    elsewhere_->setPalette(text);
    elsewhere_->setAlignment(Qt::AlignCenter);
    elsewhere_->setWordWrap(true);
    elsewhere_->hide();
    QObject::connect(mute_, &QPushButton::clicked, this, [this] {
        if (sound_ && sound_->available()) {
            sound_->setMuted(true);
        }
    });
    QObject::connect(unmute_, &QPushButton::clicked, this, [this] {
        if (sound_ && sound_->available()) {
            sound_->setMuted(false);
        }
    });
    // Moving the volume is asking to hear it.
    QObject::connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        // A value that already matches the loudness in whole per cent is no change: at a loudness
        // of 0.504 the slider's 50 is left alone rather than written back as 0.50.
        if (!sound_ || !sound_->available() || std::lround(sound_->loudness() * 100) == value) {
            return;
        }
        sound_->setLoudness(value / 100.0);
        sound_->setMuted(false);
    });
    QObject::connect(pipButton_, &QPushButton::clicked, this,
                     [this] { setPictureInPictureShown(!isPictureInPictureShown()); });
    QObject::connect(play_, &QPushButton::clicked, this, [this] { togglePlayback(); });
    QObject::connect(pause_, &QPushButton::clicked, this, [this] { togglePlayback(); });
    QObject::connect(fullScreenButton_, &QPushButton::clicked, this,
                     [this] { setFullScreenShown(!fullScreen_); });
    // From press to release scrubbing_ keeps syncControls() from pulling the handle back to the
    // playing position. The player still seeks during the drag, through sliderMoved. Slider values
    // are milliseconds, so they go to setPosition() unchanged.
    QObject::connect(scrubber_, &QSlider::sliderPressed, this, [this] { scrubbing_ = true; });
    QObject::connect(scrubber_, &QSlider::sliderReleased, this, [this] {
        scrubbing_ = false;
        if (player_) {
            player_->setPosition(scrubber_->value());
        }
    });
    QObject::connect(scrubber_, &QSlider::sliderMoved, this, [this](int value) {
        if (player_) {
            player_->setPosition(value);
        }
    });
    syncSound();
    layoutViews();
}

VideoPlaybackView::~VideoPlaybackView() {
    // The floating window is a window of its own, not a child: it goes with the view, and with it
    // the picture it may hold (a widget being destroyed takes no children back).
    delete pip_;
}

void VideoPlaybackView::setSound(VideoSoundOutput* sound) {
    sound_ = sound;
    soundBinding_.reset();
    if (sound) {
        soundBinding_ = std::make_unique<Lifetime>();
        sound->onChange.subscribe(*soundBinding_, [this] { syncSound(); });
    }
    syncSound();
}

// Without an output `muted` reads false, so the dimmed Mute button shows rather than Unmute, and
// the slider stands at 0.
void VideoPlaybackView::syncSound() {
    const bool available = sound_ && sound_->available();
    const bool muted = available && sound_->muted();
    mute_->setVisible(!muted);
    unmute_->setVisible(muted);
    const QString tip = available ? QString() : QStringLiteral("No sound output on this computer");
    for (QWidget* control :
         {static_cast<QWidget*>(mute_), static_cast<QWidget*>(unmute_), static_cast<QWidget*>(volume_)}) {
        control->setEnabled(available);
        // Dimmed while there is nothing to play the sound through.
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(control->graphicsEffect());
        // The effect itself marks a control as dimmed, so repeated calls do not make new ones.
        // setGraphicsEffect() deletes the effect it replaces, which is why passing null is enough
        // to undo it.
        if (!available && !dim) {
            dim = new QGraphicsOpacityEffect(control);
            dim->setOpacity(0.4);
            control->setGraphicsEffect(dim);
        } else if (available && dim) {
            control->setGraphicsEffect(nullptr);
        }
    }
    mute_->setToolTip(available ? QStringLiteral("Mute") : tip);
    unmute_->setToolTip(available ? QStringLiteral("Unmute") : tip);
    volume_->setToolTip(tip);
    // A value copied from the sound must not count as a move by hand, whose handler also unmutes.
    // A loudness of 0.35 puts the slider at 35.
    const QSignalBlocker quiet(volume_);
    volume_->setValue(available ? static_cast<int>(std::lround(sound_->loudness() * 100)) : 0);
}

bool VideoPlaybackView::isPictureInPictureShown() const {
    return pip_ && pip_->picture();
}

// Asking for the present state, or for the window without a player, does nothing. The state is off
// while pip_ is null, so the closing branch can use pip_ without checking it.
void VideoPlaybackView::setPictureInPictureShown(bool on) {
    if (on == isPictureInPictureShown() || (on && !player_)) {
        return;
    }
    if (on) {
        if (fullScreen_) {
            setFullScreenShown(false);
        }
        if (!pip_) {
            pip_ = new VideoPictureInPictureWindow();
            pip_->onReturn.subscribe(lifetime_, [this] { setPictureInPictureShown(false); });
            pip_->onTogglePlayback.subscribe(lifetime_, [this] { togglePlayback(); });
            pip_->onClose.subscribe(lifetime_, [this] {
                setPictureInPictureShown(false);
                if (player_) {
                    player_->pause();
                }
            });
        }
        QScreen* screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
        pip_->open(picture_, picture_->frame().size(),
                   screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800));
        // syncControls() passes on later changes of state, but a player already running sends none
        // now, so the first state is set by hand.
        pip_->setPlaying(player_->playbackState() == QMediaPlayer::PlayingState);
        elsewhere_->show();
        pipButton_->setAccessibleName(QStringLiteral("Exit Picture in Picture"));
        pipButton_->setToolTip(QStringLiteral("Exit Picture in Picture"));
    } else {
        // The window has to let go first, as layoutViews() leaves the picture alone while the
        // window holds it. setParent() hides a widget, hence the show() after it.
        pip_->release();
        picture_->setParent(this);
        picture_->show();
        elsewhere_->hide();
        pipButton_->setAccessibleName(QStringLiteral("Picture in Picture"));
        pipButton_->setToolTip(QStringLiteral("Picture in Picture"));
        layoutViews();
    }
}

// The old player's signals are cut before the new one is wired, so a player on its way out cannot
// move the controls. With null, full screen and the floating window end too; a direct change from
// one player to another leaves them up.
void VideoPlaybackView::setPlayer(QMediaPlayer* player) {
    for (const auto& connection : connections_) {
        QObject::disconnect(connection);
    }
    connections_.clear();
    if (player_ && player_ != player) {
        player_->setVideoSink(nullptr);
    }
    player_ = player;
    picture_->clear();
    if (player) {
        player->setVideoSink(picture_->sink());
        connections_ << QObject::connect(player, &QMediaPlayer::positionChanged, this,
                                         [this] { syncControls(); });
        connections_ << QObject::connect(player, &QMediaPlayer::durationChanged, this,
                                         [this] { syncControls(); });
        connections_ << QObject::connect(player, &QMediaPlayer::playbackStateChanged, this,
                                         [this] { syncControls(); });
        connections_ << QObject::connect(player, &QMediaPlayer::mediaStatusChanged, this,
                                         [this] { syncControls(); });
    } else {
        if (fullScreen_) {
            setFullScreenShown(false);
        }
        setPictureInPictureShown(false);
    }
    syncControls();
}

QString VideoPlaybackView::timesText() const {
    return times_->text();
}

// Works the whole bar out from the player, so any of its signals can call this and their order
// does not matter.
void VideoPlaybackView::syncControls() {
    const bool playing = player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    play_->setVisible(!playing);
    pause_->setVisible(playing);
    if (pip_) {
        pip_->setPlaying(playing);
    }
    pipButton_->setEnabled(player_ != nullptr);
    const qint64 duration = player_ ? player_->duration() : 0;
    // At the end the backend still reports the last frame's time, short of the duration, after it
    // has stopped; an ended clip reads its end.
    const bool ended = player_ && player_->mediaStatus() == QMediaPlayer::EndOfMedia &&
                       player_->playbackState() == QMediaPlayer::StoppedState;
    const qint64 position = !player_ ? 0 : ended ? duration : player_->position();
    // The range goes first because a slider clamps its value to the range it has. Times are in
    // milliseconds here and in seconds for the text: 61500 becomes 61.5.
    scrubber_->setRange(0, static_cast<int>(std::max<qint64>(0, duration)));
    if (!scrubbing_) {
        scrubber_->setValue(static_cast<int>(position));
    }
    times_->setText(QString::fromStdString(videoPlaybackTimes(position / 1000.0, duration / 1000.0)));
}

void VideoPlaybackView::togglePlayback() {
    if (!player_) {
        return;
    }
    if (player_->playbackState() == QMediaPlayer::PlayingState) {
        player_->pause();
    } else {
        player_->play();
    }
}

// fullScreen_ changes before the parent does, because VideoPlayerController::layoutViews() reads
// it and must not place the view while it is a window. Leaving full screen makes no call to
// picture in picture, so the two setters do not chase each other.
void VideoPlaybackView::setFullScreenShown(bool on) {
    if (on == fullScreen_) {
        return;
    }
    if (on) {
        setPictureInPictureShown(false);
    }
    fullScreen_ = on;
    if (on) {
        homeParent_ = parentWidget();
        homeGeometry_ = geometry();
        setParent(nullptr, Qt::Window);
        showFullScreen();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // The full screen state ends while the view is still a window; then it becomes a child again
    // in its old place. Changing the parent hides it, so it is shown again.
    showNormal();
    setParent(homeParent_, Qt::Widget);
    setGeometry(homeGeometry_);
    show();
}

void VideoPlaybackView::keyPressEvent(QKeyEvent* event) {
    // Alone on the screen the stage's keys do not reach it: Escape comes back, Space plays and
    // pauses.
    if (fullScreen_ && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            setFullScreenShown(false);
            return;
        }
        if (event->key() == Qt::Key_Space) {
            togglePlayback();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void VideoPlaybackView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// A view lower than the bar gives the picture no height. While the picture floats, the other
// window sizes it, so it is left out here.
void VideoPlaybackView::layoutViews() {
    const int w = width();
    const int h = height();
    const int barTop = std::max(0, h - controlBarHeight);
    if (!isPictureInPictureShown()) {
        picture_->setGeometry(0, 0, w, barTop);
    }
    elsewhere_->setGeometry(24, 0, std::max(0, w - 48), barTop);
    bar_->setGeometry(0, barTop, w, controlBarHeight);
    const int middle = (controlBarHeight - 36) / 2;
    play_->move(8, middle);
    pause_->move(8, middle);
    // From the trailing edge: full screen, picture in picture, the volume, mute, the times.
    int right = w - 8;
    // `right` is the edge still free, moving left with each control. At a width of 800 it starts
    // at 792: full screen begins at 756, picture in picture at 716, the volume at 636, mute at 596
    // and the times at 492, leaving the scrubber 56 to 480. Left edges stop at 0, so in a very
    // narrow view the controls overlap.
    const auto place = [&](QWidget* control, int width, int gapBefore) {
        right -= width;
        control->setGeometry(std::max(0, right), control == volume_ || control == times_ ? 0 : middle, width,
                             control == volume_ || control == times_ ? controlBarHeight : 36);
        right -= gapBefore;
    };
    place(fullScreenButton_, 36, 4);
    place(pipButton_, 36, 8);
    place(volume_, volumeSliderWidth, 4);
    place(mute_, 36, 0);
    unmute_->move(mute_->pos());
    right -= 8;
    const int timesWidth = 96;
    place(times_, timesWidth, 12);
    times_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int scrubLeft = 8 + 36 + 12;
    scrubber_->setGeometry(scrubLeft, 0, std::max(0, right - scrubLeft), controlBarHeight);
}

} // namespace korvane
