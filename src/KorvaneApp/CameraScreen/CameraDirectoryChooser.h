#pragma once

#include "Concurrency/Async.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace korvane {

// Asks the user where photos from the camera go: a chooser of one folder titled "Save photos to",
// in which folders can be made, confirmed with "Choose". It is window-modal on the active window,
// else on the application's main window (`mainWindow`, asked on the GUI thread) while that is
// on screen, and application-modal with neither. The chosen folder's path, or none when the
// chooser was cancelled or closed. Awaitable from any executor: the chooser itself runs on the
// GUI thread.
Async<std::optional<std::string>> chooseDirectory(std::function<QWidget*()> mainWindow = {});

} // namespace korvane
