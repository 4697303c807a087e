#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QPainter;
class QPainterPath;

namespace korvane {

// Draws the keyboard focus ring of a control along `path`, over what the control has painted.
// Only focus that moved by keyboard in the control's window shows the ring: a click that gives
// a control focus never does. A control that draws its ring so is left alone by the window's
// `FocusRingOverlay`.
void paintFocusRing(QPainter& painter, const QWidget& control, const QPainterPath& path);

// The keyboard focus ring of every other control of a window (text fields, rows, toolbar
// buttons, plain Qt controls): a transparent layer over the whole window that draws the ring
// around the control holding the keyboard, a rounded rectangle just outside its frame, and
// follows it as it (or what holds it) moves, resizes or hides. Made once per window; it takes no clicks and
// no focus.
class FocusRingOverlay final : public QWidget {
public:
    explicit FocusRingOverlay(QWidget* window);
    ~FocusRingOverlay() override;

    // The control the ring is drawn around now, if any.
    QWidget* ringed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* control);
    QRect ringRect() const;
    void refresh();

    QPointer<QWidget> control_;
    QRect shown_;
};

// Moves the keyboard to the next (or previous) control that takes Tab in the window, in reading
// order: the regions one after the other as given (a toolbar, a sidebar, the screen), and within
// a region line by line from the top, each line from the left; past the last it comes back to the
// first. False when the window has no such control.
bool moveFocusInReadingOrder(QWidget& window, const std::vector<QWidget*>& regions, bool forward);

} // namespace korvane
