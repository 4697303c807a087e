#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainterPath;

namespace korvane {

// The keyboard focus ring: a 2-pixel accent line drawn 2 pixels outside the outline of the
// control that holds the keyboard, by the ring layer of the control's window. Drawn outside, with
// the window's own background in the gap, it stands apart from whatever fill the control has (a
// black or accent button, a photo) in either appearance. Only focus that moved by keyboard shows
// it: a click that gives a control focus never does.
struct FocusRingOutline {
    enum class Kind { roundedRect, capsule, oval };
    Kind kind = Kind::roundedRect;
    // The corners of a rounded rectangle.
    double radius = 6;
    // A part of the control (the row of a list that the arrow keys act on); its bounds when none.
    std::optional<QRectF> rect;

    static FocusRingOutline capsule() { return {.kind = Kind::capsule, .radius = 0, .rect = std::nullopt}; }
    static FocusRingOutline oval() { return {.kind = Kind::oval, .radius = 0, .rect = std::nullopt}; }
    static FocusRingOutline rounded(double radius, std::optional<QRectF> rect = std::nullopt) {
        return {.kind = Kind::roundedRect, .radius = radius, .rect = rect};
    }
    bool operator==(const FocusRingOutline&) const = default;
};

// The outline the ring follows, in the control's own coordinates: a rectangle of its bounds with
// corners of 6 unless the control says otherwise here. A capsule, an oval or a corner radius
// follows the control's size; a part given as a rectangle is said again whenever it moves.
void setFocusRingOutline(QWidget& control, const FocusRingOutline& outline);
FocusRingOutline focusRingOutline(const QWidget& control);

// What the ring of a control looks like: its path in the window's coordinates, and the line's
// width. One home for the geometry, shared by the ring layer and what checks it.
struct FocusRingGeometry {
    static constexpr double gap = 2;
    static constexpr double lineWidth = 2;
    // Between a ring and the window's edge, for a list that reaches the edge.
    static constexpr double edgeInset = 2;
    // The path the ring's line runs along, for an outline at `frame` in the window.
    static QPainterPath path(const FocusRingOutline& outline, const QRectF& frame);
};

// A control that holds the keyboard after Tab, as told to the one listener the application sets:
// what it is called, its kind, its window's title, and where its outline lies in the window.
struct KeyboardFocusReport {
    std::string name;
    std::string kind;
    std::string window;
    QRect outline;
    // Whether the ring is on show around it (a control inside a scrolled page may be clipped).
    bool ringed = false;
};

namespace FocusRing {

// Gives every window of the application its ring layer, made when a control of that window
// first takes the keyboard. Once per application; later calls do nothing. Menus keep their own
// highlight and get none.
void install();
// The one listener told of each control that takes the keyboard by Tab (the program's debug log).
void setReporter(std::function<void(const KeyboardFocusReport&)> reporter);
// The layer of `window`, made when it has none.
class Overlay;
Overlay* overlayOf(QWidget& window);

} // namespace FocusRing

// The ring layer of one window: a transparent layer over the whole window that draws the ring
// around the control holding the keyboard, and follows it as it (or what holds it) moves,
// resizes or hides. It takes no clicks and no focus.
class FocusRing::Overlay final : public QWidget {
public:
    explicit Overlay(QWidget* window);
    ~Overlay() override;

    // The control the ring is drawn around now, if any.
    QWidget* ringed() const;
    // Draw again where the control's outline now lies.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* control);
    // The part of the window the ring may cover: the window, less what the scrolled pages that
    // hold the control cut away.
    QRectF clip(const QWidget& control) const;
    QRect ringRect() const;
    // The outline the ring is drawn around, in this layer's coordinates.
    QRectF ringFrame(const QWidget& control, const FocusRingOutline& outline) const;
    void report();

    QPointer<QWidget> control_;
    QRect shown_;
    QPointer<QWidget> reported_;
};

// Moves the keyboard to the next (or previous) control that takes Tab in the window, in reading
// order: the regions one after the other as given (a toolbar, a sidebar, the screen), and within
// a region line by line from the top, each line from the left; past the last it comes back to the
// first. False when the window has no such control.
bool moveFocusInReadingOrder(QWidget& window, const std::vector<QWidget*>& regions, bool forward);

} // namespace korvane
