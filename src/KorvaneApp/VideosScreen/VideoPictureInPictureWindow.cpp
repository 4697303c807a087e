/*
 * Shows a borrowed video picture in a small window that stays on top, with play or pause and
 * return buttons over it. open() takes the picture in as a child, sizes the window and puts it
 * near the screen's bottom right corner; release() lets go of it and hides the window. The window
 * changes no playback itself: buttons and keys raise events, and the owner answers through
 * setPlaying() and release(). Positions are computed by hand in layoutViews(), on opening and on
 * each resize.
 */
#include "KorvaneApp/VideosScreen/VideoPictureInPictureWindow.h"

#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace korvane {

namespace {

// A dark rounded patch under the buttons, so that they read over any picture.
class ControlsBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        // The radius is half the 44 pixel height that layoutViews() gives the patch, so its ends
        // are full half circles.
        painter.drawRoundedRect(QRectF(rect()), 22, 22);
    }
};

} // namespace

VideoPictureInPictureWindow::VideoPictureInPictureWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
    , backdrop_(new ControlsBackdrop(this))
    , play_(new StageRoundButton("play.fill", "Play", this))
    , pause_(new StageRoundButton("pause", "Pause", this))
    , return_(new StageRoundButton("pip.exit", "Exit Picture in Picture", this)) {
    setWindowTitle(QStringLiteral("Picture in Picture"));
    // Keeps this window out of Qt's count of open windows, so it neither holds the application
    // open nor ends it by closing.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    setPalette(dark);
    setMinimumSize(160, 90);
    // Play and pause share one spot, so only one may be visible. A click does not swap them; that
    // waits for setPlaying().
    pause_->hide();
    const auto toggle = [this] { onTogglePlayback(); };
    QObject::connect(play_, &QPushButton::clicked, this, toggle);
    QObject::connect(pause_, &QPushButton::clicked, this, toggle);
    QObject::connect(return_, &QPushButton::clicked, this, [this] { onReturn(); });
}

void VideoPictureInPictureWindow::open(QWidget* picture, QSize frameSize, const QRect& screen) {
    picture_ = picture;
    picture->setParent(this);
    // Qt hides a widget when its parent changes, so the picture has to be shown again.
    picture->show();
    // A frame size not yet known, or with a zero side, cannot be scaled, so 16:9 stands in.
    if (frameSize.isEmpty()) {
        frameSize = QSize(16, 9);
    }
    // The longer side opens at the set width; a portrait clip stands as tall as a landscape one is
    // wide, within the screen.
    QSize size = frameSize.scaled(openingWidth, openingWidth, Qt::KeepAspectRatio);
    // Each side is capped on its own at half the screen, 960 by 540 on a 1920 by 1080 one. The
    // minimum size is applied last and wins over the cap.
    size = size.boundedTo(screen.size() / 2).expandedTo(minimumSize());
    // QRect::right() and bottom() name the last pixel inside, 1919 for a width of 1920 from 0, so
    // 1 is added to reach the true edge before the margin is taken off.
    const QPoint corner(screen.right() + 1 - screenMargin - size.width(),
                        screen.bottom() + 1 - screenMargin - size.height());
    setGeometry(QRect(corner, size));
    layoutViews();
    show();
    raise();
}

void VideoPictureInPictureWindow::release() {
    // Only the pointer is dropped, so later layouts leave the picture alone; its parent is not
    // changed here.
    picture_ = nullptr;
    hide();
}

void VideoPictureInPictureWindow::setPlaying(bool playing) {
    play_->setVisible(!playing);
    pause_->setVisible(playing);
}

void VideoPictureInPictureWindow::closeEvent(QCloseEvent* event) {
    // The window goes only through its owner, which takes the picture back first.
    event->ignore();
    // With the event ignored the window stays up until release() hides it.
    onClose();
}

void VideoPictureInPictureWindow::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            onReturn();
            return;
        }
        if (event->key() == Qt::Key_Space) {
            onTogglePlayback();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void VideoPictureInPictureWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void VideoPictureInPictureWindow::layoutViews() {
    // There is no picture before open() or after release(), and a resize can still arrive then.
    if (picture_) {
        picture_->setGeometry(rect());
    }
    // The controls lie over the picture's bottom leading corner.
    const int top = std::max(0, height() - 8 - 36);
    // Leaves 4 pixels around the two 36 pixel buttons and the 8 between them, 88 by 44 in all. In
    // a window 90 high, the buttons start at 46 and the patch spans 42 to 86.
    backdrop_->setGeometry(4, top - 4, 4 + 36 + 8 + 36 + 4, 36 + 8);
    // The picture joined after the controls and so lies above them. The patch is raised over it
    // first and the buttons after, or the patch would cover them.
    backdrop_->raise();
    play_->move(8, top);
    pause_->move(8, top);
    return_->move(8 + 36 + 8, top);
    play_->raise();
    pause_->raise();
    return_->raise();
}

} // namespace korvane
