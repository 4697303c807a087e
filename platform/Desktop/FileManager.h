#pragma once

#include <string>
#include <vector>

namespace korvane::Desktop {

// Shows the files in the desktop's file manager, selected: through the file manager's D-Bus
// interface on the session bus, or, when no file manager answers there, by opening the folder of
// the first file with xdg-open (started directly, never through a shell). False when there was
// nothing to show or neither way could be started.
bool showInFileManager(const std::vector<std::string>& paths);

} // namespace korvane::Desktop
