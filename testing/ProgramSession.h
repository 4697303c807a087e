#pragma once

#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/VirtualDisplay.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// What a session's desktop holds besides the display (ProgramSession::startDesktop).
struct SessionDesktop {
    enum class Edge { top, bottom };
    std::optional<Edge> panel;
    int panelHeight = 30;
};

// A rectangle of the screen, in its pixels.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(const ScreenArea& other) const {
        return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
    }
    bool intersects(const ScreenArea& other) const {
        return other.x < right() && x < other.right() && other.y < bottom() && y < other.bottom();
    }
};

// The built program run as a user runs it, under a virtual display of its own (Xvfb), with its home
// and desktop folders in one folder: the launches, their windows as the display lists them, keys
// typed through xdotool and pictures of the screen. Shared by the program's tests and the
// benchmarks that drive the whole program. The environment it sets (a temporary home in `folder`,
// `TemporaryHome.h`, DISPLAY, no session bus) is this process's until the session ends, so that
// every launch inherits it; the caller adds the service's variables on `environment()`.
class ProgramSession {
public:
    // `folder` holds the program's home and the logs; `program` is the built program's path.
    ProgramSession(std::string folder, std::string program);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Why no session can run here (a missing Xvfb, xdotool, xwd or ffmpeg), or none.
    static std::optional<std::string> unavailableReason();

    // Starts the display with a screen of `screen` ("WIDTHxHEIGHTxDEPTH"); an error text when it
    // did not come up.
    std::optional<std::string> startDisplay(const std::string& screen = "1600x1000x24");

    // A desktop on the display, as a person's session has one: a window manager (openbox) that
    // frames, places and focuses the windows and, when asked, a panel (tint2, with a task list
    // and a tray for icons) along the top or bottom edge that keeps its strip to itself. Started
    // after the display; an error text when either did not come up (or is not installed).
    using Desktop = SessionDesktop;
    std::optional<std::string> startDesktop(Desktop desktop);
    std::optional<std::string> startDesktop() { return startDesktop(Desktop{}); }
    bool hasWindowManager() const { return windowManager_ != nullptr; }

    using Area = ScreenArea;
    // The part of the screen the window manager leaves to windows (the screen less the panels'
    // strips); none without a window manager.
    std::optional<Area> workArea() const;
    // Where a window is on the screen: its own area, and with the frame the window manager drew
    // around it (the title bar and borders).
    std::optional<Area> windowArea(const std::string& id) const;
    std::optional<Area> frameArea(const std::string& id) const;
    // The window the window manager calls active, if any.
    std::optional<std::string> activeWindow() const;

    // Whether the display's server is still running (for the report of a failed run).
    bool displayRunning();

    EnvironmentVariables& environment() { return environment_; }
    const std::string& folder() const { return folder_; }
    const std::string& display() const { return display_; }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    // A file of the session's own work (pictures of the screen and their layers), in a hidden
    // folder of the home that a file chooser does not list.
    std::string scratchPath(const std::string& name) const;
    // The program's own log (`~/.korvane/logs/desktop.1.log`), or empty while it has none.
    std::string programLog() const;
    static std::string readIfAny(const std::string& path);

    // A new launch with these arguments; its output goes to `korvane-<n>.log` in the folder.
    ChildProcess& launch(std::vector<std::string> arguments = {});
    std::string launchLog(std::size_t index) const;
    std::size_t launchCount() const { return launches_.size(); }
    // The launch of that index (the first is 0), while the session holds it.
    ChildProcess& launched(std::size_t index) const { return *launches_.at(index); }
    // Stops every launch (SIGTERM, then SIGKILL).
    void stopLaunches();

    // Whether a launch has written its start to the log after `previousStarts` earlier starts (its
    // window is then up).
    bool waitForStart(std::chrono::milliseconds limit = std::chrono::seconds(20),
                      std::size_t previousStarts = 0);
    std::size_t starts() const;
    static std::optional<int> waitForExit(ChildProcess& process,
                                          std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The display's top-level application windows as (id, title): mapped, larger than a pixel, not
    // bypassing the window manager (the upload island and menus do).
    std::vector<std::pair<std::string, std::string>> shownWindows() const;
    // The menus and tooltips on show (windows that place themselves, which shownWindows leaves out).
    std::size_t shownPopups() const;
    // Those windows as (id, title), the upload island's among them.
    std::vector<std::pair<std::string, std::string>> shownPopupWindows() const {
        return viewableWindows(true);
    }
    std::vector<std::string> windowTitles() const;
    bool waitForWindowCount(std::size_t count,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Whether a shown window's title is `title` or begins with it and a space (the desktop adds the
    // program's name).
    bool hasTitle(const std::string& title) const;
    bool waitForTitle(const std::string& title,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // Gives the keyboard to the windows whose title begins so, as a click would (with a window
    // manager, through it: the window becomes the active one); false when xdotool failed or none
    // matched.
    bool focus(const std::string& title) const;
    // xdotool's key names, e.g. "ctrl+u", "Return".
    bool press(const std::string& keys) const;
    bool type(const std::string& text) const;
    // Clicks `button` (1 left, 3 right; 4 and 5 turn the wheel up and down) `times` times in a
    // row at a point of the first window whose title begins so, in its own pixels, with the keys
    // `held` (xdotool's names, "ctrl") down meanwhile; false when xdotool failed or none matched.
    bool click(const std::string& title, int x, int y, int button = 1, int times = 1,
               const std::string& held = "") const;
    // Presses the left button at one point of that window, moves in `steps` to another and
    // releases there, as a hand drags; without `release` the button stays down there (for a
    // picture mid-drag) until `releasePointer`.
    bool drag(const std::string& title, int fromX, int fromY, int toX, int toY, int steps = 8,
              bool release = true) const;

    // Minimises the first shown window whose title begins so, as a window manager does when a
    // person asks (there is none on this display): its WM_STATE says iconic and it is unmapped.
    // Gives the window's id for `restore`; none when no window matched or xcb failed.
    std::optional<std::string> minimize(const std::string& title) const;
    // Brings a minimised window back: WM_STATE normal, mapped again.
    bool restore(const std::string& id) const;

    // Where the first shown window whose title begins so lies on the screen, and its size.
    struct WindowFrame {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    std::optional<WindowFrame> windowFrame(const std::string& title) const;
    // A drag held open, as a hand holds one from another program: the left button pressed at a
    // point of one window and kept down (`holdPointer`), the pointer carried in `steps` to a point
    // of another (`carryPointer`, any number of times) and the button let go (`releasePointer`).
    bool holdPointer(const std::string& title, int x, int y) const;
    bool carryPointer(const std::string& title, int x, int y, int steps = 8) const;
    bool releasePointer() const;

    // A picture of the whole screen, or of one window, written as PNG to `pngPath`; false when a
    // tool failed.
    bool screenshot(const std::string& pngPath, const std::string& window = "") const;

private:
    std::vector<std::pair<std::string, std::string>> viewableWindows(bool popups) const;

    std::string folder_;
    std::string program_;
    EnvironmentVariables environment_;
    std::unique_ptr<VirtualDisplay> xvfb_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ChildProcess> panel_;
    int screenHeight_ = 0;
    std::vector<std::unique_ptr<ChildProcess>> launches_;
    std::string display_;
};

} // namespace korvane::testing
