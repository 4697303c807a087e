#pragma once

#include <functional>

class QWidget;

namespace korvane {

enum class FadeDirection { in, out };

// Fades a child widget in (it ends shown) or out (it ends hidden) over `duration` seconds,
// eased in and out, then runs `done`. Nothing is drawn through an effect on the widget: a
// plain overlay, a sibling just above it that takes neither the pointer nor the keyboard,
// holds a still picture of what is going away and lets it fade over what stays live.
//
// - In: the picture is of the window where the widget will be, taken while it is hidden; the
//   widget is then shown at once under the overlay, so it takes clicks, keys and the focus from
//   the start and draws live as the picture of the old content fades away. Raise the widget
//   before the fade: the overlay is put above everything of the parent at that moment.
// - Out: the picture is of the widget; the widget is hidden at once, so the pointer and keys
//   belong to what lies below while its picture fades.
//
// With reduce motion, outside a shown window, for a top-level widget or for a duration of 0,
// the widget is shown or hidden at once and `done` runs before this returns. A new fade of
// the same widget replaces a running one (its `done` never runs) and starts from what that one
// shows. A fade whose widget or parent is destroyed ends quietly, without `done`.
void fadeWidget(QWidget* widget, FadeDirection direction, double duration, std::function<void()> done = {});

// The overlay of the fade of `widget` running now, if any.
QWidget* fadeOverlay(const QWidget* widget);

} // namespace korvane
