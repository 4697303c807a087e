#pragma once

#include "Concurrency/Async.h"

#include <optional>
#include <string>

namespace korvane {

// Asks the user where photos from the camera go: a chooser of one folder titled "Save photos to",
// in which folders can be made, confirmed with "Choose". It is window-modal on the active window,
// or application-modal when none is active. The chosen folder's path, or none when the chooser was
// cancelled or closed. Awaitable from any executor: the chooser itself runs on the main actor.
Async<std::optional<std::string>> chooseDirectory();

} // namespace korvane
