#pragma once

#include <functional>
#include <string>

namespace korvane::Desktop {

// Shows a web page in the user's browser through xdg-open (started directly, never through a
// shell). `answer` is called once, on the calling thread's event loop: false when xdg-open cannot
// be started or ends with a failure (no browser installed, nothing that opens web pages), so that
// the caller can offer the address to copy instead; true when it handed the page on. A browser
// that xdg-open runs in its own place keeps xdg-open running for as long as the browser runs, and
// the answer comes when it ends.
void openWebPage(const std::string& url, std::function<void(bool opened)> answer);

} // namespace korvane::Desktop
