#pragma once

#include "Concurrency/Async.h"
#include "UI/FileChooser.h"

#include <optional>

namespace korvane {

// Shows a chooser and waits for the answer: the chosen paths, or none when it was cancelled or
// closed. Window-modal on `window` when one is given, application-modal otherwise; nothing spins
// a nested event loop. GUI thread only.
Async<std::optional<QStringList>> runFileChooser(FileChooserOptions options, QWidget* window);

} // namespace korvane
