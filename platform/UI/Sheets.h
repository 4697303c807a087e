#pragma once

#include "Concurrency/Async.h"

class QDialog;
class QWidget;

namespace korvane {

// Opens `sheet` as a sheet of `window` (window-modal; application-modal without a window) and
// waits until it closes: the dialog's result, QDialog::Accepted or Rejected (Escape and closing
// the window reject). The sheet is deleted once it has closed. Never spins a nested event loop.
// GUI thread only.
Async<int> runSheet(QDialog* sheet, QWidget* window);

} // namespace korvane
