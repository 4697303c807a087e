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

constexpr const char* startLine = "\"app.start\"";

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

ProgramSession::ProgramSession(std::string folder, std::string program)
    : folder_(std::move(folder))
    , program_(std::move(program)) {
    useTemporaryHome(environment_, folder_);
    useNoSessionBus(environment_, folder_);
    environment_.set("QT_QPA_PLATFORM", "xcb");
    environment_.set("WAYLAND_DISPLAY", std::nullopt);
}

ProgramSession::~ProgramSession() {
    stopLaunches();
    xvfb_.reset();
}

std::optional<std::string> ProgramSession::unavailableReason() {
    if (runCommand(
            {"sh", "-c", "command -v Xvfb && command -v xdotool && command -v xwd && command -v ffmpeg"})
            .exitCode != 0)
        return "Xvfb, xdotool, xwd or ffmpeg is not installed";
    return std::nullopt;
}

std::optional<std::string> ProgramSession::startDisplay() {
    auto started = VirtualDisplay::start(path("xvfb.log"), "1600x1000x24");
    if (auto* why = std::get_if<std::string>(&started))
        return *why;
    xvfb_ = std::move(std::get<std::unique_ptr<VirtualDisplay>>(started));
    display_ = xvfb_->name();
    environment_.set("DISPLAY", display_);
    return std::nullopt;
}

bool ProgramSession::displayRunning() {
    return xvfb_ && xvfb_->running();
}

std::string ProgramSession::readIfAny(const std::string& path) {
    return std::filesystem::exists(path) ? readText(path) : std::string();
}

std::string ProgramSession::programLog() const {
    return readIfAny(path(".korvane/logs/desktop.1.log"));
}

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

bool ProgramSession::waitForStart(std::chrono::milliseconds limit, std::size_t previousStarts) {
    return waitUntil([&] { return starts() > previousStarts; }, limit);
}

std::optional<int> ProgramSession::waitForExit(ChildProcess& process, std::chrono::milliseconds limit) {
    std::optional<int> status;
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
    // top-level window.
    std::vector<std::pair<std::string, std::string>> titles;
    static const std::regex child(R"re(^\s+(0x[0-9a-f]+) "(.*)": .* (\d+)x(\d+)\+-?\d+\+-?\d+)re");
    std::istringstream lines(runCommand({"xwininfo", "-root", "-children"}).output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, child) || std::stoi(match[3]) <= 1 || std::stoi(match[4]) <= 1)
            continue;
        const std::string info = runCommand({"xwininfo", "-id", match[1]}).output;
        if (info.find("Map State: IsViewable") != std::string::npos &&
            (info.find("Override Redirect State: yes") != std::string::npos) == popups)
            titles.emplace_back(match[1], match[2]);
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
    for (const auto& [id, title] : shownWindows())
        titles.push_back(title);
    return titles;
}

bool ProgramSession::waitForWindowCount(std::size_t count, std::chrono::milliseconds limit) const {
    return waitUntil([&] { return windowTitles().size() == count; }, limit);
}

bool ProgramSession::hasTitle(const std::string& title) const {
    for (const std::string& shown : windowTitles())
        if (shown == title || shown.starts_with(title + " "))
            return true;
    return false;
}

bool ProgramSession::waitForTitle(const std::string& title, std::chrono::milliseconds limit) const {
    return waitUntil([&] { return hasTitle(title); }, limit);
}

bool ProgramSession::focus(const std::string& title) const {
    bool focused = false;
    for (const auto& [id, shown] : shownWindows())
        if (shown.starts_with(title))
            focused = runCommand({"xdotool", "windowfocus", "--sync", id}).exitCode == 0 || focused;
    return focused;
}

namespace {

// Sets a top-level window's ICCCM state (1 normal, 3 iconic) and maps or unmaps it, as a window
// manager does when it minimises or restores a window.
bool setIconic(const std::string& display, const std::string& id, bool iconic) {
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(display.c_str(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    const auto window = static_cast<xcb_window_t>(std::stoul(id, nullptr, 16));
    const char name[] = "WM_STATE";
    const std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> atom(
        xcb_intern_atom_reply(connection.get(), xcb_intern_atom(connection.get(), 0, sizeof name - 1, name),
                              nullptr),
        std::free);
    if (!atom)
        return false;
    const std::uint32_t state[] = {iconic ? 3u : 1u, 0u}; // the state and no icon window
    xcb_change_property(connection.get(), XCB_PROP_MODE_REPLACE, window, atom->atom, atom->atom, 32, 2,
                        state);
    if (iconic)
        xcb_unmap_window(connection.get(), window);
    else
        xcb_map_window(connection.get(), window);
    // A round trip: the server has taken both before the connection closes.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    return !xcb_connection_has_error(connection.get());
}

} // namespace

std::optional<std::string> ProgramSession::minimize(const std::string& title) const {
    for (const auto& [id, shown] : shownWindows())
        if (shown.starts_with(title))
            return setIconic(display_, id, true) ? std::optional(id) : std::nullopt;
    return std::nullopt;
}

bool ProgramSession::restore(const std::string& id) const {
    return setIconic(display_, id, false);
}

bool ProgramSession::press(const std::string& keys) const {
    return runCommand({"xdotool", "key", "--clearmodifiers", keys}).exitCode == 0;
}

bool ProgramSession::type(const std::string& text) const {
    if (xvfb_)
        if (auto failed = xvfb_->bindCharacters(text)) {
            std::cerr << "typing \"" << text << "\": " << *failed << std::endl;
            return false;
        }
    return runCommand({"xdotool", "type", "--delay", "5", text}).exitCode == 0;
}

bool ProgramSession::click(const std::string& title, int x, int y, int button, int times,
                           const std::string& held) const {
    for (const auto& [id, shown] : shownWindows())
        if (shown.starts_with(title)) {
            // A pointer already at the point would keep `--sync` waiting for a move that never
            // comes (for seconds): it steps off the point first.
            std::vector<std::string> command{
                "xdotool",   "mousemove", "--window", id, std::to_string(x + 1), std::to_string(y + 1),
                "mousemove", "--sync",    "--window", id, std::to_string(x),     std::to_string(y)};
            if (!held.empty())
                command.insert(command.end(), {"keydown", held});
            // Well inside the desktop's double-click interval, so that two clicks make one.
            command.insert(command.end(), {"click", "--repeat", std::to_string(times), "--delay", "60",
                                           std::to_string(button)});
            if (!held.empty())
                command.insert(command.end(), {"keyup", held});
            return runCommand(command).exitCode == 0;
        }
    return false;
}

bool ProgramSession::drag(const std::string& title, int fromX, int fromY, int toX, int toY, int steps,
                          bool release) const {
    for (const auto& [id, shown] : shownWindows())
        if (shown.starts_with(title)) {
            const auto move = [&id](int x, int y) {
                return runCommand({"xdotool", "mousemove", "--sync", "--window", id, std::to_string(x),
                                   std::to_string(y)})
                           .exitCode == 0;
            };
            if (!move(fromX, fromY) || runCommand({"xdotool", "mousedown", "1"}).exitCode != 0)
                return false;
            bool moved = true;
            for (int step = 1; step <= steps && moved; ++step)
                moved = move(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
            if (!release)
                return moved;
            return releasePointer() && moved;
        }
    return false;
}

namespace {

// The values of xdotool's `--shell` answers (`X=12` lines), by name.
std::map<std::string, int> shellValues(const std::string& output) {
    std::map<std::string, int> values;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        if (const auto equals = line.find('='); equals != std::string::npos)
            try {
                values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
            } catch (const std::exception&) {
                // Not a number (the screen's or window's name): not asked for.
            }
        at = end + 1;
    }
    return values;
}

} // namespace

std::optional<ProgramSession::WindowFrame> ProgramSession::windowFrame(const std::string& title) const {
    for (const auto& [id, shown] : shownWindows())
        if (shown.starts_with(title)) {
            const auto answer = runCommand({"xdotool", "getwindowgeometry", "--shell", id});
            auto values = shellValues(answer.output);
            if (answer.exitCode != 0 || !values.contains("WIDTH"))
                return std::nullopt;
            return WindowFrame{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
        }
    return std::nullopt;
}

bool ProgramSession::holdPointer(const std::string& title, int x, int y) const {
    for (const auto& [id, shown] : shownWindows())
        if (shown.starts_with(title))
            return runCommand({"xdotool", "mousemove", "--window", id, std::to_string(x + 1),
                               std::to_string(y + 1), "mousemove", "--sync", "--window", id,
                               std::to_string(x), std::to_string(y), "mousedown", "1"})
                       .exitCode == 0;
    return false;
}

bool ProgramSession::carryPointer(const std::string& title, int x, int y, int steps) const {
    const auto frame = windowFrame(title);
    const auto location = runCommand({"xdotool", "getmouselocation", "--shell"});
    auto from = shellValues(location.output);
    if (!frame || location.exitCode != 0 || !from.contains("X"))
        return false;
    const int toX = frame->x + x;
    const int toY = frame->y + y;
    int lastX = from["X"];
    int lastY = from["Y"];
    for (int step = 1; step <= steps; ++step) {
        const int stepX = from["X"] + (toX - from["X"]) * step / steps;
        const int stepY = from["Y"] + (toY - from["Y"]) * step / steps;
        // `--sync` waits for a move: a step that goes nowhere is left out.
        if (stepX == lastX && stepY == lastY)
            continue;
        if (runCommand({"xdotool", "mousemove", "--sync", std::to_string(stepX), std::to_string(stepY)})
                .exitCode != 0)
            return false;
        lastX = stepX;
        lastY = stepY;
    }
    return true;
}

bool ProgramSession::releasePointer() const {
    return runCommand({"xdotool", "mouseup", "1"}).exitCode == 0;
}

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
        for (int attempt = 0; attempt < 3 && !grabbed; ++attempt)
            grabbed =
                runCommand({"xwd", "-silent", "-out", to, id == "-root" ? "-root" : "-id", id}).exitCode == 0;
        return grabbed;
    };
    // The layers are this session's own files: sessions running side by side may keep their
    // pictures under one name.
    std::vector<std::string> layers{scratchPath("screenshot.xwd")};
    if (!grab(layers.front(), window.empty() ? "-root" : window))
        return false;
    std::vector<std::string> command{"ffmpeg", "-loglevel", "error", "-y", "-i", layers.front()};
    // This display's picture of its root never holds what a menu or a tooltip drew: its place
    // stays black for as long as it is up, while the popup's own picture is whole. On a picture of
    // the whole screen each popup on show is laid over it where it stands, the topmost last
    // (xwininfo lists the topmost first).
    if (window.empty()) {
        static const std::regex corner(
            R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+))");
        std::string filter;
        std::string last = "0";
        auto popups = viewableWindows(true);
        for (auto popup = popups.rbegin(); popup != popups.rend(); ++popup) {
            const std::string info = runCommand({"xwininfo", "-id", popup->first}).output;
            std::smatch match;
            const std::string layer = scratchPath("screenshot-" + std::to_string(layers.size()) + ".xwd");
            // A popup gone meanwhile leaves its place as the root's picture shows it.
            if (!std::regex_search(info, match, corner) || !grab(layer, popup->first))
                continue;
            layers.push_back(layer);
            command.insert(command.end(), {"-i", layer});
            const std::string input = std::to_string(layers.size() - 1);
            filter += (filter.empty() ? "" : ";") + std::string("[") + last + "][" + input +
                      "]overlay=" + match[1].str() + ":" + match[2].str() + ":format=rgb[v" + input + "]";
            last = "v" + input;
        }
        if (!filter.empty())
            command.insert(command.end(), {"-filter_complex", filter, "-map", "[" + last + "]"});
    }
    command.push_back(pngPath);
    const bool taken = runCommand(command).exitCode == 0;
    for (const std::string& layer : layers)
        std::filesystem::remove(layer);
    return taken;
}

} // namespace korvane::testing
