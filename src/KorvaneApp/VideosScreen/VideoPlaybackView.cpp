#include "KorvaneApp/VideosScreen/VideoPlaybackView.h"

#include "KorvaneApp/Kit/Brand.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/VideosScreen/VideoPlayerRules.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QSlider>
#include <QVideoFrame>
#include <QVideoSink>

namespace korvane {

VideoFrameView::VideoFrameView(QWidget* parent)
    : QWidget(parent)
    , sink_(new QVideoSink(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) { take(f); });
}

void VideoFrameView::take(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    frame_ = frame.toImage();
    update();
}

void VideoFrameView::clear() {
    frame_ = QImage();
    update();
}

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    QSizeF fitted = QSizeF(frame_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF at((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                    fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(at, frame_);
}

VideoPlaybackView::VideoPlaybackView(QWidget* parent)
    : QWidget(parent)
    , picture_(new VideoFrameView(this))
    , bar_(new QWidget(this))
    , play_(new StageRoundButton("play.fill", "Play", bar_))
    , pause_(new StageRoundButton("pause", "Pause", bar_))
    , scrubber_(new QSlider(Qt::Horizontal, bar_))
    , times_(new QLabel(bar_))
    , fullScreenButton_(new StageRoundButton("arrow.up.left.and.arrow.down.right", "Full Screen", bar_)) {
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
    QObject::connect(play_, &QPushButton::clicked, this, [this] { togglePlayback(); });
    QObject::connect(pause_, &QPushButton::clicked, this, [this] { togglePlayback(); });
    QObject::connect(fullScreenButton_, &QPushButton::clicked, this,
                     [this] { setFullScreenShown(!fullScreen_); });
    QObject::connect(scrubber_, &QSlider::sliderPressed, this, [this] { scrubbing_ = true; });
    QObject::connect(scrubber_, &QSlider::sliderReleased, this, [this] {
        scrubbing_ = false;
        if (player_)
            player_->setPosition(scrubber_->value());
    });
    QObject::connect(scrubber_, &QSlider::sliderMoved, this, [this](int value) {
        if (player_)
            player_->setPosition(value);
    });
    layoutViews();
}

void VideoPlaybackView::setPlayer(QMediaPlayer* player) {
    for (const auto& connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
    if (player_ && player_ != player)
        player_->setVideoSink(nullptr);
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
    } else if (fullScreen_) {
        setFullScreenShown(false);
    }
    syncControls();
}

QString VideoPlaybackView::timesText() const {
    return times_->text();
}

void VideoPlaybackView::syncControls() {
    const bool playing = player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    play_->setVisible(!playing);
    pause_->setVisible(playing);
    const qint64 duration = player_ ? player_->duration() : 0;
    // At the end the backend still reports the last frame's time, short of the duration, after it
    // has stopped; an ended clip reads its end.
    const bool ended = player_ && player_->mediaStatus() == QMediaPlayer::EndOfMedia &&
                       player_->playbackState() == QMediaPlayer::StoppedState;
    const qint64 position = !player_ ? 0 : ended ? duration : player_->position();
    scrubber_->setRange(0, static_cast<int>(std::max<qint64>(0, duration)));
    if (!scrubbing_)
        scrubber_->setValue(static_cast<int>(position));
    times_->setText(QString::fromStdString(videoPlaybackTimes(position / 1000.0, duration / 1000.0)));
}

void VideoPlaybackView::togglePlayback() {
    if (!player_)
        return;
    if (player_->playbackState() == QMediaPlayer::PlayingState)
        player_->pause();
    else
        player_->play();
}

void VideoPlaybackView::setFullScreenShown(bool on) {
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    if (on) {
        homeParent_ = parentWidget();
        homeGeometry_ = geometry();
        setParent(nullptr, Qt::Window);
        showFullScreen();
        setFocus(Qt::OtherFocusReason);
        return;
    }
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

void VideoPlaybackView::layoutViews() {
    const int w = width();
    const int h = height();
    const int barTop = std::max(0, h - controlBarHeight);
    picture_->setGeometry(0, 0, w, barTop);
    bar_->setGeometry(0, barTop, w, controlBarHeight);
    const int middle = (controlBarHeight - 36) / 2;
    play_->move(8, middle);
    pause_->move(8, middle);
    fullScreenButton_->move(std::max(0, w - 8 - 36), middle);
    const int timesWidth = 96;
    times_->setGeometry(std::max(0, w - 8 - 36 - 8 - timesWidth), 0, timesWidth, controlBarHeight);
    times_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int scrubLeft = 8 + 36 + 12;
    scrubber_->setGeometry(scrubLeft, 0, std::max(0, w - scrubLeft - 8 - 36 - 8 - timesWidth - 12),
                           controlBarHeight);
}

} // namespace korvane
