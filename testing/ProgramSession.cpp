/*
 * Runs a desktop program on a virtual X display, and drives and observes it through command line
 * tools (xdotool, xwininfo, xprop, xwd) and, for minimising, through xcb. `startDisplay` comes
 * first, since it sets the display name the rest relies on; `startDesktop` may then add a window
 * manager and a panel, and `launch` starts the program. Actions on a window look it up by title
 * afresh in the list `viewableWindows` makes from xwininfo. Whether a window manager was started
 * decides how that list is read and how a window gets the focus.
 */
#include "testing/ProgramSession.h"

#include "testing/FileContents.h"
#include "testing/TemporaryHome.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <xcb/xcb.h>

namespace korvane::testing {

namespace {

// The quotes belong to the searched text, so a longer name that merely contains these words is not
// counted.
constexpr const char* startLine = "\"app.start\"";

// Counts without overlap: "aa" is found twice in "aaaa". `what` must not be empty, or the search
// would never move on.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

} // namespace

ProgramSession::ProgramSession(std::string folder, std::string program)
    : folder_(std::move(folder))
    , program_(std::move(program)) {
    useTemporaryHome(environment_, folder_);
    useNoSessionBus(environment_, folder_);
    // Qt is held to X11 and the Wayland display is taken out of sight, so that windows go to the
    // display `startDisplay` names and not to the desktop the test was started from.
    environment_.set("QT_QPA_PLATFORM", "xcb");
    environment_.set("WAYLAND_DISPLAY", std::nullopt);
}

// Clients go before what they depend on: the program, the panel, the window manager, and the
// display last, so that none of them loses its X server while it still runs.
ProgramSession::~ProgramSession() {
    stopLaunches();
    panel_.reset();
    windowManager_.reset();
    xvfb_.reset();
}

namespace {

// A root window property as xprop prints it: the numbers after "=", or the window id after "#".
std::vector<long long> rootNumbers(const std::string& display, const std::string& property) {
    const std::string output = runCommand({"xprop", "-display", display, "-root", property}).output;
    std::vector<long long> numbers;
    // "_NET_WORKAREA(CARDINAL) = 0, 0, 1280, 690" gives four numbers and
    // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1400007" gives one. A property that is not set
    // prints neither sign, so the list stays empty; callers take that as "not there yet".
    const std::size_t equals = output.find_first_of("=#");
    if (equals == std::string::npos) {
        return numbers;
    }
    static const std::regex number(R"(0x[0-9a-fA-F]+|-?\d+)");
    const std::string values = output.substr(equals + 1);
    for (auto it = std::sregex_iterator(values.begin(), values.end(), number); it != std::sregex_iterator();
         ++it) {
        // Base 0 lets the prefix decide: 0x1400007 is read as hexadecimal, 690 as decimal.
        numbers.push_back(std::stoll(it->str(), nullptr, 0));
    }
    return numbers;
}

// The panel's settings: its strip kept to itself, a task list and a tray, and no clock (a
// picture of the screen would never hold still).
std::string panelConfiguration(const ProgramSession::Desktop& desktop) {
    const bool top = desktop.panel == ProgramSession::Desktop::Edge::top;
    // In tint2's settings each "rounded" line opens a new background, numbered from 1 in order:
    // the first block is the panel's, the second the active task's, so the blocks must not be
    // swapped. A task is 4 pixels lower than the panel because the padding takes 2 above and 2
    // below: a panel of 30 has tasks of 26. `viewableWindows` leaves the panel out by the window
    // name set here.
    return std::string("panel_items = TS\n") + "panel_size = 100% " + std::to_string(desktop.panelHeight) +
           "\n" + "panel_margin = 0 0\npanel_padding = 4 2 4\npanel_background_id = 1\n" +
           "panel_position = " + (top ? "top" : "bottom") + " center horizontal\n" +
           "panel_layer = top\npanel_monitor = all\nautohide = 0\nstrut_policy = follow_size\n" +
           "panel_window_name = tint2\nwm_menu = 0\npanel_dock = 0\n" +
           "taskbar_mode = single_desktop\ntask_text = 1\ntask_icon = 0\ntask_centered = 1\n" +
           "task_maximum_size = 180 " + std::to_string(desktop.panelHeight - 4) + "\n" +
           "task_font_color = #dddddd 100\ntask_active_background_id = 2\ntask_background_id = 0\n" +
           "systray_padding = 4 0 4\nsystray_icon_size = 22\nsystray_background_id = 0\n" +
           "rounded = 0\nborder_width = 0\nbackground_color = #2b2b2e 100\nborder_color = #2b2b2e 0\n" +
           "rounded = 3\nborder_width = 0\nbackground_color = #4a4a50 100\nborder_color = #4a4a50 0\n";
}

} // namespace

// Returns nothing when the desktop is up, otherwise the reason it is not. The panel starts only
// after the window manager answers, because it is the window manager that turns the panel's
// reserved strip into a smaller work area, the sign waited for at the end.
std::optional<std::string> ProgramSession::startDesktop(Desktop desktop) {
    if (display_.empty()) {
        return "the display is not up";
    }
    if (runCommand({"sh", "-c", "command -v openbox && command -v xprop"}).exitCode != 0) {
        return "openbox or xprop is not installed";
    }
    windowManager_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                                    path("openbox.log"));
    // A window manager sets this root property once it has taken charge of the display; a running
    // process alone would not show that.
    if (!waitUntil([&] { return !rootNumbers(display_, "_NET_SUPPORTING_WM_CHECK").empty(); },
                   std::chrono::seconds(20))) {
        return "openbox did not come up: " + readIfAny(path("openbox.log"));
    }
    if (!desktop.panel) {
        return std::nullopt;
    }
    if (runCommand({"sh", "-c", "command -v tint2"}).exitCode != 0) {
        return "tint2 is not installed";
    }
    writeText(path("tint2rc"), panelConfiguration(desktop));
    panel_ = std::make_unique<ChildProcess>(std::vector<std::string>{"tint2", "-c", path("tint2rc")},
                                            path("tint2.log"));
    // The window manager has taken the panel's strip out of the windows' area.
    const bool top = desktop.panel == Desktop::Edge::top;
    // On a screen 720 high with a panel of 30, a top panel is ready when the work area starts at
    // 30 or lower down, a bottom one when it ends at 690 or higher up.
    if (!waitUntil(
            [&] {
                const auto area = workArea();
                return area && (top ? area->y >= desktop.panelHeight
                                    : area->bottom() <= screenHeight_ - desktop.panelHeight);
            },
            std::chrono::seconds(20))) {
        return "the panel's strip was never kept: " + readIfAny(path("tint2.log"));
    }
    return std::nullopt;
}

std::optional<std::string> ProgramSession::unavailableReason() {
    if (runCommand(
            {"sh", "-c", "command -v Xvfb && command -v xdotool && command -v xwd && command -v ffmpeg"})
            .exitCode != 0) {
        return "Xvfb, xdotool, xwd or ffmpeg is not installed";
    }
    return std::nullopt;
}

std::optional<std::string> ProgramSession::startDisplay(const std::string& screen) {
    auto started = VirtualDisplay::start(path("xvfb.log"), screen);
    // The start gives either the display or a text saying why there is none.
    if (auto* why = std::get_if<std::string>(&started)) {
        return *why;
    }
    xvfb_ = std::move(std::get<std::unique_ptr<VirtualDisplay>>(started));
    display_ = xvfb_->name();
    // For "1280x720x24" the text after the first "x" is "720x24", and the conversion stops at the
    // second "x": 720.
    screenHeight_ = std::stoi(screen.substr(screen.find('x') + 1));
    environment_.set("DISPLAY", display_);
    return std::nullopt;
}

std::optional<ProgramSession::Area> ProgramSession::workArea() const {
    // The work area is published by the window manager; without one there is nothing to read.
    if (!windowManager_) {
        return std::nullopt;
    }
    const std::vector<long long> numbers = rootNumbers(display_, "_NET_WORKAREA");
    // The property holds x, y, width and height for each virtual desktop in turn; the first four
    // are the first desktop's.
    if (numbers.size() < 4) {
        return std::nullopt;
    }
    return Area{int(numbers[0]), int(numbers[1]), int(numbers[2]), int(numbers[3])};
}

std::optional<ProgramSession::Area> ProgramSession::windowArea(const std::string& id) const {
    // The groups are x, y, width and height in the order `Area` takes them. `[\s\S]*` is needed to
    // step over the lines between position and size, since a dot does not match a line break.
    static const std::regex corner(
        R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+)[\s\S]*Width:\s+(\d+)\s+Height:\s+(\d+))");
    const std::string info = runCommand({"xwininfo", "-id", id}).output;
    std::smatch match;
    if (!std::regex_search(info, match, corner)) {
        return std::nullopt;
    }
    return Area{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
}

std::optional<ProgramSession::Area> ProgramSession::frameArea(const std::string& id) const {
    std::optional<Area> area = windowArea(id);
    if (!area) {
        return std::nullopt;
    }
    // The frame the window manager drew: left, right, top, bottom.
    const std::string output = runCommand({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}).output;
    static const std::regex extents(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))");
    std::smatch match;
    // A window at 100,80 of 400 × 300 with extents 1, 1, 24, 5 gives a frame at 99,56 of 402 ×
    // 329. Where the property is not set, the window's own area is the answer.
    if (std::regex_search(output, match, extents)) {
        const int left = std::stoi(match[1]), right = std::stoi(match[2]);
        const int top = std::stoi(match[3]), bottom = std::stoi(match[4]);
        area = Area{area->x - left, area->y - top, area->width + left + right, area->height + top + bottom};
    }
    return area;
}

std::optional<std::string> ProgramSession::activeWindow() const {
    const std::vector<long long> numbers = rootNumbers(display_, "_NET_ACTIVE_WINDOW");
    // Window id 0 is how the property says that no window is active.
    if (numbers.empty() || numbers.front() == 0) {
        return std::nullopt;
    }
    std::ostringstream id;
    // Written as xwininfo prints ids, lower-case hexadecimal after "0x", so that the text can be
    // compared with the ids from `shownWindows`.
    id << "0x" << std::hex << numbers.front();
    return id.str();
}

bool ProgramSession::displayRunning() {
    return xvfb_ && xvfb_->running();
}

// Logs are asked for before their process may have made them: a file that does not exist reads as
// empty text, which lets callers poll.
std::string ProgramSession::readIfAny(const std::string& path) {
    return std::filesystem::exists(path) ? readText(path) : std::string();
}

std::string ProgramSession::programLog() const {
    return readIfAny(path(".korvane/logs/desktop.1.log"));
}

// The list holds pointers, so the reference returned stays good while more programs are launched,
// until `stopLaunches` destroys them all. The log's number is the count before this launch: the
// first writes korvane-0.log, and the numbers begin again at 0 after `stopLaunches`.
ChildProcess& ProgramSession::launch(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program_);
    launches_.push_back(std::make_unique<ChildProcess>(arguments, launchLog(launches_.size())));
    return *launches_.back();
}

std::string ProgramSession::launchLog(std::size_t index) const {
    return path("korvane-" + std::to_string(index) + ".log");
}

void ProgramSession::stopLaunches() {
    launches_.clear();
}

std::size_t ProgramSession::starts() const {
    return occurrences(programLog(), startLine);
}

// To wait for a second start, take `starts` before launching and pass it on: with one start
// already logged, only a count of 2 or more ends the wait. The default wait would be met by the
// old entry.
bool ProgramSession::waitForStart(std::chrono::milliseconds limit, std::size_t previousStarts) {
    return waitUntil([&] { return starts() > previousStarts; }, limit);
}

std::optional<int> ProgramSession::waitForExit(ChildProcess& process, std::chrono::milliseconds limit) {
    std::optional<int> status;
    // The wait's own result is not needed: `status` is filled by the same check that ends it, and
    // stays empty when the limit runs out first.
    waitUntil(
        [&] {
            status = process.exited();
            return status.has_value();
        },
        limit);
    return status;
}

std::vector<std::pair<std::string, std::string>> ProgramSession::viewableWindows(bool popups) const {
    // xdotool's search misses dialogs on a display without a window manager; xwininfo lists every
    // top-level window. A window manager puts each application window in a frame of its own (an
    // unnamed child of the root): the window is then the frame's named child.
    std::vector<std::pair<std::string, std::string>> titles;
    // Groups: the indent, the id, the name (unmatched for "has no name"), the width and the
    // height. For `     0x1400007 "Settings": ("a" "b")  640x480+10+20` they are five spaces,
    // 0x1400007, Settings, 640 and 480.
    static const std::regex child(
        R"re(^(\s+)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): .* (\d+)x(\d+)\+-?\d+\+-?\d+)re");
    // `-children` lists only the root's direct children, which is enough where windows have no
    // frames; framed ones lie deeper and need the whole tree.
    std::istringstream lines(
        runCommand({"xwininfo", "-root", windowManager_ ? "-tree" : "-children"}).output);
    std::size_t topIndent = 0;
    bool inFrame = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, child)) {
            continue;
        }
        const std::size_t indent = match[1].length();
        const bool named = match[3].matched;
        // The first line that matches is a direct child of the root, so its indent marks the top
        // level for the rest.
        if (topIndent == 0) {
            topIndent = indent;
        }
        // A named top-level window is taken itself, and what lies inside it is skipped as its own
        // inner parts. An unnamed one is treated as a frame: it is passed over, and the named
        // windows indented below it are considered until the next top-level line.
        if (indent == topIndent) {
            inFrame = !named;
            if (!named) {
                continue;
            }
        } else if (!(inFrame && indent > topIndent && named)) {
            continue;
        }
        // The panel is the desktop's, not the program's.
        if (panel_ && match[3] == "tint2") {
            continue;
        }
        // Windows a single pixel wide or high show nothing to a user; toolkits keep such windows
        // for their own use.
        if (std::stoi(match[4]) <= 1 || std::stoi(match[5]) <= 1) {
            continue;
        }
        const std::string id = match[2];
        const std::string title = match[3];
        // The listing does not tell whether a window is on show, so each candidate is asked by id.
        // IsViewable also requires every parent to be mapped, so minimised windows drop out, as
        // does one that closed since the listing. Menus and tooltips set override redirect,
        // ordinary windows do not: `popups` picks the one kind or the other. The order of the
        // listing is kept, and `screenshot` relies on it.
        const std::string info = runCommand({"xwininfo", "-id", id}).output;
        if (info.find("Map State: IsViewable") != std::string::npos &&
            (info.find("Override Redirect State: yes") != std::string::npos) == popups) {
            titles.emplace_back(id, title);
        }
    }
    return titles;
}

std::vector<std::pair<std::string, std::string>> ProgramSession::shownWindows() const {
    return viewableWindows(false);
}

std::size_t ProgramSession::shownPopups() const {
    return viewableWindows(true).size();
}

std::vector<std::string> ProgramSession::windowTitles() const {
    std::vector<std::string> titles;
    for (const auto& [id, title] : shownWindows()) {
        titles.push_back(title);
    }
    return titles;
}

bool ProgramSession::waitForWindowCount(std::size_t count, std::chrono::milliseconds limit) const {
    return waitUntil([&] { return windowTitles().size() == count; }, limit);
}

bool ProgramSession::hasTitle(const std::string& title) const {
    for (const std::string& shown : windowTitles()) {
        // "Notes" matches "Notes" and "Notes (2)" but not "Notesbook". The actions below are
        // looser: they take any title that begins with the text.
        if (shown == title || shown.starts_with(title + " ")) {
            return true;
        }
    }
    return false;
}

bool ProgramSession::waitForTitle(const std::string& title, std::chrono::milliseconds limit) const {
    return waitUntil([&] { return hasTitle(title); }, limit);
}

// Goes through every window whose title begins so; the command comes before `|| focused`, so it
// runs for each, and one success is enough for true. `windowactivate` is a request to a window
// manager; without one the input focus is set directly.
bool ProgramSession::focus(const std::string& title) const {
    bool focused = false;
    for (const auto& [id, shown] : shownWindows()) {
        if (shown.starts_with(title)) {
            focused = runCommand({"xdotool", windowManager_ ? "windowactivate" : "windowfocus", "--sync", id})
                              .exitCode == 0 ||
                      focused;
        }
    }
    return focused;
}

namespace {

// Sets a top-level window's ICCCM state (1 normal, 3 iconic) and maps or unmaps it, as a window
// manager does when it minimises or restores a window.
bool setIconic(const std::string& display, const std::string& id, bool iconic) {
    // `xcb_connect` returns an object even when it fails, so failure is asked for separately, and
    // the object is disconnected on every way out.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(display.c_str(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return false;
    }
    const auto window = static_cast<xcb_window_t>(std::stoul(id, nullptr, 16));
    const char name[] = "WM_STATE";
    // The 0 asks the server to create the atom if nobody has yet. The length is 8, without the
    // terminating zero. The reply is allocated by the library and freed with `free`.
    const std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> atom(
        xcb_intern_atom_reply(connection.get(), xcb_intern_atom(connection.get(), 0, sizeof name - 1, name),
                              nullptr),
        std::free);
    if (!atom) {
        return false;
    }
    const std::uint32_t state[] = {iconic ? 3u : 1u, 0u}; // the state and no icon window
    // The atom stands twice because the property WM_STATE also has the type WM_STATE; its value is
    // two items of 32 bits.
    xcb_change_property(connection.get(), XCB_PROP_MODE_REPLACE, window, atom->atom, atom->atom, 32, 2,
                        state);
    if (iconic) {
        xcb_unmap_window(connection.get(), window);
    } else {
        xcb_map_window(connection.get(), window);
    }
    // A round trip: the server has taken both before the connection closes.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    // Tells whether the connection held. An X error about the window itself, such as an id that no
    // longer exists, does not show here.
    return !xcb_connection_has_error(connection.get());
}

} // namespace

// Acts on the first match only. The caller must keep the id returned: an unmapped window is no
// longer among `shownWindows`, so `restore` could not find it by title.
std::optional<std::string> ProgramSession::minimize(const std::string& title) const {
    for (const auto& [id, shown] : shownWindows()) {
        if (shown.starts_with(title)) {
            return setIconic(display_, id, true) ? std::optional(id) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool ProgramSession::restore(const std::string& id) const {
    return setIconic(display_, id, false);
}

// Takes key names as xdotool spells them, such as "ctrl+z". They go to whatever has the focus, so
// `focus` comes first where several windows are open.
bool ProgramSession::press(const std::string& keys) const {
    return runCommand({"xdotool", "key", "--clearmodifiers", keys}).exitCode == 0;
}

bool ProgramSession::type(const std::string& text) const {
    // The characters are bound on the virtual display before anything is typed; if that fails, the
    // reason is printed and no part of the text is sent.
    if (xvfb_) {
        if (auto failed = xvfb_->bindCharacters(text)) {
            std::cerr << "typing \"" << text << "\": " << *failed << std::endl;
            return false;
        }
    }
    return runCommand({"xdotool", "type", "--delay", "5", text}).exitCode == 0;
}

// Coordinates count from the window's upper left corner. Moves, held key and clicks form one
// xdotool run, so no other command of this session comes between them.
bool ProgramSession::click(const std::string& title, int x, int y, int button, int times,
                           const std::string& held) const {
    for (const auto& [id, shown] : shownWindows()) {
        if (shown.starts_with(title)) {
            // A pointer already at the point would keep `--sync` waiting for a move that never
            // comes (for seconds): it steps off the point first.
            std::vector<std::string> command{
                "xdotool",   "mousemove", "--window", id, std::to_string(x + 1), std::to_string(y + 1),
                "mousemove", "--sync",    "--window", id, std::to_string(x),     std::to_string(y)};
            if (!held.empty()) {
                command.insert(command.end(), {"keydown", held});
            }
            // Well inside the desktop's double-click interval, so that two clicks make one.
            command.insert(command.end(), {"click", "--repeat", std::to_string(times), "--delay", "60",
                                           std::to_string(button)});
            // The key goes up in the same run that pressed it, so it does not stay down for later
            // input.
            if (!held.empty()) {
                command.insert(command.end(), {"keyup", held});
            }
            return runCommand(command).exitCode == 0;
        }
    }
    return false;
}

bool ProgramSession::drag(const std::string& title, int fromX, int fromY, int toX, int toY, int steps,
                          bool release) const {
    for (const auto& [id, shown] : shownWindows()) {
        if (shown.starts_with(title)) {
            const auto move = [&id](int x, int y) {
                return runCommand({"xdotool", "mousemove", "--sync", "--window", id, std::to_string(x),
                                   std::to_string(y)})
                           .exitCode == 0;
            };
            if (!move(fromX, fromY) || runCommand({"xdotool", "mousedown", "1"}).exitCode != 0) {
                return false;
            }
            bool moved = true;
            for (int step = 1; step <= steps && moved; ++step) {
                // Multiplying before dividing keeps the points even and makes the last one exact:
                // from 10 to 110 in four steps gives 35, 60, 85 and 110. With no steps the loop,
                // and so the division, is never reached.
                moved = move(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
            }
            if (!release) {
                return moved;
            }
            // The release stands first so that it happens even after a failed move; otherwise the
            // button would stay down for whatever follows.
            return releasePointer() && moved;
        }
    }
    return false;
}

namespace {

// The values of xdotool's `--shell` answers (`X=12` lines), by name.
std::map<std::string, int> shellValues(const std::string& output) {
    std::map<std::string, int> values;
    std::size_t at = 0;
    while (at < output.size()) {
        // `min` turns "no line break found" into the end of the text, so a last line without one
        // is read as well.
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        if (const auto equals = line.find('='); equals != std::string::npos) {
            try {
                values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
            } catch (const std::exception&) {
                // Not a number (the screen's or window's name): not asked for.
            }
        }
        at = end + 1;
    }
    return values;
}

} // namespace

std::optional<ProgramSession::WindowFrame> ProgramSession::windowFrame(const std::string& title) const {
    for (const auto& [id, shown] : shownWindows()) {
        if (shown.starts_with(title)) {
            const auto answer = runCommand({"xdotool", "getwindowgeometry", "--shell", id});
            auto values = shellValues(answer.output);
            // WIDTH is checked because indexing the map below would quietly give 0 for a missing
            // value.
            if (answer.exitCode != 0 || !values.contains("WIDTH")) {
                return std::nullopt;
            }
            return WindowFrame{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
        }
    }
    return std::nullopt;
}

// First part of a drag made in pieces: it leaves the button down, for `carryPointer` to move and
// `releasePointer` to end. This lets a test look at the program in the middle of a drag.
bool ProgramSession::holdPointer(const std::string& title, int x, int y) const {
    for (const auto& [id, shown] : shownWindows()) {
        if (shown.starts_with(title)) {
            return runCommand({"xdotool", "mousemove", "--window", id, std::to_string(x + 1),
                               std::to_string(y + 1), "mousemove", "--sync", "--window", id,
                               std::to_string(x), std::to_string(y), "mousedown", "1"})
                       .exitCode == 0;
        }
    }
    return false;
}

bool ProgramSession::carryPointer(const std::string& title, int x, int y, int steps) const {
    const auto frame = windowFrame(title);
    const auto location = runCommand({"xdotool", "getmouselocation", "--shell"});
    auto from = shellValues(location.output);
    if (!frame || location.exitCode != 0 || !from.contains("X")) {
        return false;
    }
    // The target becomes a point of the screen, once, before the first step: in a window at 100,50
    // the point 20,30 is 120,80. A window that moves along with the pointer therefore does not
    // shift it.
    const int toX = frame->x + x;
    const int toY = frame->y + y;
    int lastX = from["X"];
    int lastY = from["Y"];
    for (int step = 1; step <= steps; ++step) {
        // Short ways repeat points: from 0 to 3 in six steps gives 0, 1, 1, 2, 2, 3, and only the
        // three changes are sent.
        const int stepX = from["X"] + (toX - from["X"]) * step / steps;
        const int stepY = from["Y"] + (toY - from["Y"]) * step / steps;
        // `--sync` waits for a move: a step that goes nowhere is left out.
        if (stepX == lastX && stepY == lastY) {
            continue;
        }
        if (runCommand({"xdotool", "mousemove", "--sync", std::to_string(stepX), std::to_string(stepY)})
                .exitCode != 0) {
            return false;
        }
        lastX = stepX;
        lastY = stepY;
    }
    return true;
}

bool ProgramSession::releasePointer() const {
    return runCommand({"xdotool", "mouseup", "1"}).exitCode == 0;
}

// The folder is made on each call, which does nothing when it exists. A failure is not reported
// here; it shows when the file cannot be written.
std::string ProgramSession::scratchPath(const std::string& name) const {
    const std::string scratch = folder_ + "/.session";
    std::error_code ignored;
    std::filesystem::create_directories(scratch, ignored);
    return scratch + "/" + name;
}

bool ProgramSession::screenshot(const std::string& pngPath, const std::string& window) const {
    // On a busy machine the display now and then refuses to read its screen (BadMatch) while the
    // program maps or unmaps a window; the next attempt is taken.
    const auto grab = [](const std::string& to, const std::string& id) {
        bool grabbed = false;
        for (int attempt = 0; attempt < 3 && !grabbed; ++attempt) {
            grabbed =
                runCommand({"xwd", "-silent", "-out", to, id == "-root" ? "-root" : "-id", id}).exitCode == 0;
        }
        return grabbed;
    };
    // The layers are this session's own files: sessions running side by side may keep their
    // pictures under one name.
    std::vector<std::string> layers{scratchPath("screenshot.xwd")};
    // Without this first picture there is nothing to lay popups on, so it alone ends the call
    // early.
    if (!grab(layers.front(), window.empty() ? "-root" : window)) {
        return false;
    }
    std::vector<std::string> command{"ffmpeg", "-loglevel", "error", "-y", "-i", layers.front()};
    // This display's picture of its root never holds what a menu or a tooltip drew: its place
    // stays black for as long as it is up, while the popup's own picture is whole. On a picture of
    // the whole screen each popup on show is laid over it where it stands, the topmost last
    // (xwininfo lists the topmost first).
    if (window.empty()) {
        static const std::regex corner(
            R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+))");
        // Builds a chain in which each overlay takes the previous result. Popups at 10,20 and
        // 30,40 give "[0][1]overlay=10:20:format=rgb[v1];[v1][2]overlay=30:40:format=rgb[v2]", and
        // "[v2]" is what is written out.
        std::string filter;
        std::string last = "0";
        auto popups = viewableWindows(true);
        for (auto popup = popups.rbegin(); popup != popups.rend(); ++popup) {
            const std::string info = runCommand({"xwininfo", "-id", popup->first}).output;
            std::smatch match;
            const std::string layer = scratchPath("screenshot-" + std::to_string(layers.size()) + ".xwd");
            // A popup gone meanwhile leaves its place as the root's picture shows it.
            if (!std::regex_search(info, match, corner) || !grab(layer, popup->first)) {
                continue;
            }
            // Added only once its picture exists, so that a layer's place in the list equals its
            // ffmpeg input number; a skipped popup leaves no gap.
            layers.push_back(layer);
            command.insert(command.end(), {"-i", layer});
            const std::string input = std::to_string(layers.size() - 1);
            filter += (filter.empty() ? "" : ";") + std::string("[") + last + "][" + input +
                      "]overlay=" + match[1].str() + ":" + match[2].str() + ":format=rgb[v" + input + "]";
            last = "v" + input;
        }
        // With no popup there is no filter, and ffmpeg only converts the one picture; an empty
        // filter would be refused.
        if (!filter.empty()) {
            command.insert(command.end(), {"-filter_complex", filter, "-map", "[" + last + "]"});
        }
    }
    command.push_back(pngPath);
    const bool taken = runCommand(command).exitCode == 0;
    // The layers go whether or not ffmpeg succeeded, which is why its result is kept first.
    for (const std::string& layer : layers) {
        std::filesystem::remove(layer);
    }
    return taken;
}

} // namespace korvane::testing
