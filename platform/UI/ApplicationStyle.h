#pragma once

class QStyle;

namespace korvane {

// The application's widget style: the desktop's own, but for the plain frame of text boxes and
// lists, which it draws whole at a fractional scale too (at 125 % its hairline falls half outside
// the box and half under the box's contents, and little of it is left). Install it before the
// first widget is made. Main thread only.
void installApplicationStyle();

// A new such style over `base` (taken over), or over the desktop's own for none.
QStyle* makeApplicationStyle(QStyle* base = nullptr);

} // namespace korvane
