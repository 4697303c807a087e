#pragma once

#include <functional>
#include <string>

class QWidget;

namespace korvane {

// The one way the application shows a web page in the user's browser. Where no browser takes
// the page (none installed, nothing that opens web pages), the window it was asked from says so
// as a sheet, "Couldn’t open your browser", with the link to copy: otherwise only the terminal
// would know. GUI thread only.
void openLink(const std::string& url, QWidget* from);
// The same for a caller that tells the user its own way (sign-in keeps the link in its screen):
// `answer` says whether a browser took the page, on the main thread's event loop.
void openLink(const std::string& url, std::function<void(bool opened)> answer);

// What hands the pages to a browser: the desktop's (xdg-open) unless a test puts its own in
// place; none restores the desktop's.
using LinkOpener = std::function<void(const std::string& url, std::function<void(bool opened)> answer)>;
void setLinkOpener(LinkOpener opener);

// The sheet itself, for the window `from` belongs to (the active window without one).
void tellLinkNotOpened(const std::string& url, QWidget* from);

} // namespace korvane
