#pragma once

#include "Concurrency/Event.h"

#include <QWidget>

namespace korvane {

class StageRoundButton;

// The floating window of picture in picture: the playing picture alone, above the other windows,
// in a corner of the screen, with play and pause and the way back to the player. It holds the
// picture it is given while it is up and hands it back through `onReturn`; closing it from the
// window manager tells `onClose`, which also brings the picture back (and pauses, as closing a
// picture in picture does).
class VideoPictureInPictureWindow : public QWidget {
public:
    // The window's longer side as it opens, and the gap to the screen's edges.
    static constexpr int openingWidth = 400;
    static constexpr int screenMargin = 24;

    VideoPictureInPictureWindow();

    // Takes `picture` in, fills the window with it and shows the window at the bottom trailing
    // corner of `screen`'s free area, at the picture's shape (16:9 until a frame is drawn).
    void open(QWidget* picture, QSize frameSize, const QRect& screen);
    // Lets the picture go (its new parent takes it) and hides the window.
    void release();
    QWidget* picture() const { return picture_; }

    void setPlaying(bool playing);
    StageRoundButton* playButton() const { return play_; }
    StageRoundButton* pauseButton() const { return pause_; }
    StageRoundButton* returnButton() const { return return_; }

    Event<> onReturn;
    Event<> onClose;
    Event<> onTogglePlayback;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();

    QWidget* picture_ = nullptr;
    QWidget* backdrop_;
    StageRoundButton* play_;
    StageRoundButton* pause_;
    StageRoundButton* return_;
};

} // namespace korvane
