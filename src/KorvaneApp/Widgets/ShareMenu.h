#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace korvane {

// Whether a shared link may go to the web browser: only http and https with a host, so that a
// stored address never opens a local file or another program.
bool opensInBrowser(const std::string& url);

// The desktop's sharing picker as this application offers it, over the links of what is shared:
// "Copy Link" puts the link on the clipboard ("Copy Links" with several, one a line), and "Open
// in Browser", for a single web link, hands it to `openURL` (`openLink` when none).
// Several links open nowhere at once: a share of a hundred photos must not open a hundred tabs.
// The menu's entries are replaced; without links it is left empty. `copied`, when set, hears the
// number of links once they are on the clipboard, so that the owner can say so.
void fillShareMenu(QMenu* menu, const std::vector<std::string>& links,
                   std::function<void(const std::string&)> openURL = {},
                   std::function<void(std::size_t)> copied = {});

// A new share menu over the links, popped up 6 points above `anchor` and deleted once it
// closes; none (and nothing shown) without links or an anchor.
QMenu* popUpShareMenu(const std::vector<std::string>& links, QWidget* anchor,
                      std::function<void(const std::string&)> openURL = {},
                      std::function<void(std::size_t)> copied = {});

// What a note says once `count` links were copied: "Link copied", "Copied 3 links".
std::string copiedLinksText(std::size_t count);

} // namespace korvane
