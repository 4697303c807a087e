#pragma once

#include "Concurrency/Lifetime.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QMediaPlayer;
class QSlider;
class QVideoFrame;
class QVideoSink;

namespace korvane {

class StageRoundButton;
class VideoPictureInPictureWindow;
class VideoSoundOutput;

// The picture of the playing file, drawn from the frames its sink receives, fitted into the view
// with black bars.
class VideoFrameView : public QWidget {
public:
    explicit VideoFrameView(QWidget* parent = nullptr);

    QVideoSink* sink() const { return sink_; }
    // The last frame drawn, at its own size; null before the first.
    const QImage& frame() const { return frame_; }
    void clear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void take(const QVideoFrame& frame);

    QVideoSink* sink_;
    QImage frame_;
};

// The stage's player: the picture and, under it, its own control bar (play and pause, the
// scrubber, the times, mute and the volume, picture in picture, full screen). Full screen puts
// this view alone on the screen; Escape there or the button again brings it back. Picture in
// picture moves the picture into a floating window of its own while the control bar stays; it
// lasts as long as the player it shows. It shows the player and the sound it is given and owns
// neither.
class VideoPlaybackView : public QWidget {
public:
    static constexpr int controlBarHeight = 40;
    static constexpr int volumeSliderWidth = 72;

    explicit VideoPlaybackView(QWidget* parent = nullptr);
    ~VideoPlaybackView() override;

    void setPlayer(QMediaPlayer* player);
    // The sound the volume controls set; without one, or while it has no output device, they are
    // dimmed and do nothing.
    void setSound(VideoSoundOutput* sound);
    QMediaPlayer* player() const { return player_; }
    VideoFrameView* picture() const { return picture_; }

    QWidget* controlBar() const { return bar_; }
    // One of the two shows: Play while paused, Pause while playing.
    StageRoundButton* playButton() const { return play_; }
    StageRoundButton* pauseButton() const { return pause_; }
    QSlider* scrubber() const { return scrubber_; }
    QString timesText() const;
    // One of the two shows: Mute while the sound plays, Unmute while it is muted.
    StageRoundButton* muteButton() const { return mute_; }
    StageRoundButton* unmuteButton() const { return unmute_; }
    // The loudness in per cent of the sound's loudness scale.
    QSlider* volumeSlider() const { return volume_; }
    StageRoundButton* pictureInPictureButton() const { return pipButton_; }
    StageRoundButton* fullScreenButton() const { return fullScreenButton_; }

    void togglePlayback();
    bool isFullScreenShown() const { return fullScreen_; }
    void setFullScreenShown(bool on);
    bool isPictureInPictureShown() const;
    void setPictureInPictureShown(bool on);
    // What the stage says while the picture floats elsewhere.
    QLabel* pictureInPictureMessage() const { return elsewhere_; }
    // The floating window; none before picture in picture was first asked for.
    VideoPictureInPictureWindow* pictureInPicture() const { return pip_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutViews();
    void syncControls();
    void syncSound();

    QPointer<QMediaPlayer> player_;
    VideoFrameView* picture_;
    QWidget* bar_;
    StageRoundButton* play_;
    StageRoundButton* pause_;
    QSlider* scrubber_;
    QLabel* times_;
    StageRoundButton* mute_;
    StageRoundButton* unmute_;
    QSlider* volume_;
    StageRoundButton* pipButton_;
    StageRoundButton* fullScreenButton_;
    QLabel* elsewhere_;
    QPointer<VideoSoundOutput> sound_;
    // The view's hold on the sound it shows, renewed with it.
    std::unique_ptr<Lifetime> soundBinding_;
    VideoPictureInPictureWindow* pip_ = nullptr;
    QWidget* homeParent_ = nullptr;
    QRect homeGeometry_;
    bool fullScreen_ = false;
    bool scrubbing_ = false;
    QList<QMetaObject::Connection> connections_;
    Lifetime lifetime_;
};

} // namespace korvane
