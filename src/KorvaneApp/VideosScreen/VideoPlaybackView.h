#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMediaPlayer;
class QSlider;
class QVideoFrame;
class QVideoSink;

namespace korvane {

class StageRoundButton;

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
// scrubber, the times, full screen). Full screen puts this view alone on the screen; Escape there
// or the button again brings it back. It shows the player it is given and never owns it.
class VideoPlaybackView : public QWidget {
public:
    static constexpr int controlBarHeight = 40;

    explicit VideoPlaybackView(QWidget* parent = nullptr);

    void setPlayer(QMediaPlayer* player);
    QMediaPlayer* player() const { return player_; }
    VideoFrameView* picture() const { return picture_; }

    QWidget* controlBar() const { return bar_; }
    // One of the two shows: Play while paused, Pause while playing.
    StageRoundButton* playButton() const { return play_; }
    StageRoundButton* pauseButton() const { return pause_; }
    QSlider* scrubber() const { return scrubber_; }
    QString timesText() const;

    void togglePlayback();
    bool isFullScreenShown() const { return fullScreen_; }
    void setFullScreenShown(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutViews();
    void syncControls();

    QPointer<QMediaPlayer> player_;
    VideoFrameView* picture_;
    QWidget* bar_;
    StageRoundButton* play_;
    StageRoundButton* pause_;
    QSlider* scrubber_;
    QLabel* times_;
    StageRoundButton* fullScreenButton_;
    QWidget* homeParent_ = nullptr;
    QRect homeGeometry_;
    bool fullScreen_ = false;
    bool scrubbing_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace korvane
