#pragma once

class QPainter;
class QPainterPath;
class QWidget;

namespace korvane {

// Draws the keyboard focus ring of a control along `path`, over what the control has painted.
// Only focus that moved by keyboard in the control's window shows the ring: a click that gives
// a control focus never does.
void paintFocusRing(QPainter& painter, const QWidget& control, const QPainterPath& path);

} // namespace korvane
