#include "testing/VirtualDisplay.h"

#include "Text/Text.h"
#include "testing/FileContents.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>
#include <xcb/xcb.h>

namespace korvane::testing {

namespace {

std::string readIfAny(const std::string& path) {
    return std::filesystem::exists(path) ? readText(path) : std::string();
}

} // namespace

std::variant<std::unique_ptr<VirtualDisplay>, std::string> VirtualDisplay::start(const std::string& logPath,
                                                                                 const std::string& screen) {
    std::unique_ptr<VirtualDisplay> display(new VirtualDisplay);
    // Xvfb names the display it took on its standard output once it takes connections. Only a
    // whole line counts: ":1" may be the start of ":12".
    display->server_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                                screen, "-nolisten", "tcp", "-noreset"},
                                       logPath);
    const bool up = waitUntil(
        [&] {
            const std::string written = readIfAny(logPath);
            std::istringstream lines(written.substr(0, written.rfind('\n') + 1));
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                    display->name_ = ":" + line;
                }
            }
            return !display->name_.empty() || display->server_->exited();
        },
        std::chrono::seconds(10));
    if (!up || display->name_.empty()) {
        return "Xvfb did not start: " + readIfAny(logPath);
    }
    // On a loaded machine the display may be named before it lets a client in: one is let in
    // before anything counts on it.
    const bool answering = waitUntil(
        [&] {
            return runCommand({"xdpyinfo", "-display", display->name_}).exitCode == 0 ||
                   display->server_->exited();
        },
        std::chrono::seconds(10));
    if (!answering || display->server_->exited()) {
        return "Xvfb on " + display->name_ + " does not answer: " + readIfAny(logPath);
    }
    return display;
}

std::optional<std::string> VirtualDisplay::bindCharacters(const std::string& text) const {
    // The keysym of a character: Latin-1 ones are their own code, the others Unicode's plane.
    std::vector<xcb_keysym_t> wanted;
    for (std::size_t at = 0; at < text.size();) {
        const Text::DecodedScalar decoded = Text::decodeUTF8(text, at);
        at += decoded.length;
        if (decoded.scalar < 0x80) {
            continue;
        }
        const xcb_keysym_t keysym = decoded.scalar <= 0xff ? decoded.scalar : 0x01000000 + decoded.scalar;
        if (std::find(wanted.begin(), wanted.end(), keysym) == wanted.end()) {
            wanted.push_back(keysym);
        }
    }
    if (wanted.empty()) {
        return std::nullopt;
    }
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(name_.c_str(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return "cannot connect to " + name_;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, void (*)(void*)> mapping(
        xcb_get_keyboard_mapping_reply(
            connection.get(), xcb_get_keyboard_mapping(connection.get(), setup->min_keycode, count), nullptr),
        std::free);
    if (!mapping) {
        return "cannot read the keyboard of " + name_;
    }
    const int perKey = mapping->keysyms_per_keycode;
    xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    auto makes = [&](xcb_keysym_t keysym) {
        return std::find(keysyms, keysyms + count * perKey, keysym) != keysyms + count * perKey;
    };
    int spare = count - 1;
    for (const xcb_keysym_t keysym : wanted) {
        if (makes(keysym)) {
            continue;
        }
        // A key with no symbol at all, from the top, where no real keyboard's keys sit.
        while (spare >= 0 && std::any_of(keysyms + spare * perKey, keysyms + (spare + 1) * perKey,
                                         [](xcb_keysym_t k) { return k != 0; })) {
            --spare;
        }
        if (spare < 0) {
            return "no spare key left on " + name_;
        }
        // Plain and shifted alike, so that typing it needs no modifier.
        std::vector<xcb_keysym_t> symbols(std::size_t(perKey), 0);
        symbols[0] = keysym;
        if (perKey > 1) {
            symbols[1] = keysym;
        }
        std::copy(symbols.begin(), symbols.end(), keysyms + spare * perKey);
        xcb_change_keyboard_mapping(connection.get(), 1, xcb_keycode_t(first + spare), std::uint8_t(perKey),
                                    symbols.data());
    }
    // A round trip: the change is the server's before anything is typed.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    if (xcb_connection_has_error(connection.get())) {
        return "the keyboard of " + name_ + " did not take the change";
    }
    return std::nullopt;
}

} // namespace korvane::testing
