#pragma once

#include <QUrl>
#include <functional>

namespace korvane {

// Opens a page or a file with the desktop's default handler; false when the desktop refused.
// Tests put a recorder in its place, so nothing they do reaches a browser or an editor.
bool openWithDesktop(const QUrl& url);
void setDesktopOpener(std::function<bool(const QUrl&)> opener);

} // namespace korvane
