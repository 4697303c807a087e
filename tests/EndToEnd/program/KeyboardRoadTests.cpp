// The built program driven by Tab alone, as a person who uses no pointer drives it: from the
// window's first stop round every screen, the settings window and the sign-in screen. Each walk
// must reach the screen's controls in reading order, and every stop must show the focus ring: the
// accent line a little outside the control, where the picture before the Tab showed none. Where
// the keyboard went is read from the program's debug log; whether anyone could see it, from
// pictures of the window.
#include "KorvaneCore/json/JSONValue.h"
#include "ProgramRoadTesting.h"

#include <QColor>
#include <QRect>
#include <algorithm>
#include <sstream>

namespace {

using namespace korvane::endtoend;
using korvane::JSONValue;

struct Stop {
    std::string control;
    std::string kind;
    QRect outline;
    bool ringed = false;
};

std::ostream& operator<<(std::ostream& out, const Stop& stop) {
    return out << "\"" << stop.control << "\" (" << stop.kind << " at " << stop.outline.x() << ","
               << stop.outline.y() << " " << stop.outline.width() << "x" << stop.outline.height() << ")";
}

// Whether a pixel is the ring's colour: the accent of the appearance, within what smoothing gives.
bool accentLike(QRgb pixel, QColor accent) {
    const QColor colour(pixel);
    return std::abs(colour.red() - accent.red()) + std::abs(colour.green() - accent.green()) +
               std::abs(colour.blue() - accent.blue()) <
           90;
}

// The share of the ring's straight runs that turned to the accent between the picture without the
// ring and the picture with it: the two pixels 2 to 4 outside the outline along the middle third
// of its top and bottom edges and the middle rows of its sides. Places outside the picture do not
// count; -1 when none is inside.
double ringShare(const QImage& focused, const QImage& unfocused, const QRect& outline, QColor accent) {
    int inside = 0;
    int turned = 0;
    auto sample = [&](int x, int y, bool vertical) {
        bool now = false;
        bool before = false;
        bool within = false;
        for (int step = 2; step <= 4; ++step) {
            const int px = vertical ? x + (x < outline.center().x() ? -step : step) : x;
            const int py = vertical ? y : y + (y < outline.center().y() ? -step : step);
            if (!focused.rect().contains(px, py) || !unfocused.rect().contains(px, py)) {
                continue;
            }
            within = true;
            now = now || accentLike(focused.pixel(px, py), accent);
            before = before || accentLike(unfocused.pixel(px, py), accent);
        }
        if (!within) {
            return;
        }
        ++inside;
        turned += now && !before;
    };
    const int third = std::max(1, outline.width() / 3);
    for (int x = outline.left() + third; x <= outline.right() - third; ++x) {
        sample(x, outline.top(), false);
        sample(x, outline.bottom() + 1, false);
    }
    for (int y = outline.center().y() - 1; y <= outline.center().y() + 1; ++y) {
        sample(outline.left(), y, true);
        sample(outline.right() + 1, y, true);
    }
    return inside == 0 ? -1 : static_cast<double>(turned) / inside;
}

struct KeyboardRoad : ProgramRoad, ::testing::WithParamInterface<const char*> {
    std::string appearance() const { return GetParam(); }
    QColor accent() const {
        return appearance() == "dark" ? QColor(0xA8, 0xA6, 0xFF) : QColor(0x57, 0x53, 0xD4);
    }

    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // An account with photos, a video, journeys and the assistant on: every control on show.
        serve({.seeded = true, .aiFeaturesEnabled = true, .pickerLibrary = true});
        environment.set("KORVANE_LOG_LEVEL", "debug");
        environment.set("KORVANE_LOG_MAX_SIZE", "1000000000");
        setAppearance(appearance());
    }

    // Every stop the program has logged so far.
    std::vector<Stop> logged() {
        std::vector<Stop> stops;
        std::istringstream lines(session.programLog());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("\"ui.focus\"") == std::string::npos) {
                continue;
            }
            const std::optional<JSONValue> record = JSONValue::fromJSONString(line);
            if (!record) {
                continue;
            }
            auto text = [&](const char* key) {
                const JSONValue* value = (*record)[key];
                return value && value->stringValue() ? *value->stringValue() : std::string();
            };
            auto number = [&](const char* key) {
                const JSONValue* value = (*record)[key];
                return value && value->doubleValue() ? static_cast<int>(*value->doubleValue()) : 0;
            };
            const JSONValue* ringed = (*record)["ringed"];
            stops.push_back({.control = text("control"),
                             .kind = text("kind"),
                             .outline = QRect(number("x"), number("y"), number("width"), number("height")),
                             .ringed = ringed && ringed->boolValue().value_or(false)});
        }
        return stops;
    }

    std::string windowId(const std::string& title) {
        for (const auto& [id, shown] : shownWindows()) {
            if (shown.starts_with(title)) {
                return id;
            }
        }
        return {};
    }

    // A settled picture of the window.
    QImage windowShot(const std::string& id, const std::string& name) {
        QImage picture;
        QImage previous;
        waitUntil(
            [&] {
                previous = picture;
                picture = screenshot(name, id);
                return !picture.isNull() && picture == previous;
            },
            10s);
        return picture;
    }

    // Tab, from the window's first stop, once round the window whose title begins so: each stop in
    // turn, each checked for its ring against the picture before its Tab. Ends when the round
    // comes back to its first stop.
    std::vector<Stop> walk(const std::string& title, const std::string& name, std::size_t limit = 120) {
        const std::string id = windowId(title);
        EXPECT_FALSE(id.empty()) << title << ::testing::PrintToString(windowTitles());
        if (id.empty()) {
            return {};
        }
        focus(title);
        std::vector<Stop> round;
        const QImage unfocused = windowShot(id, "korvane-keys-" + name + "-" + appearance() + "-unfocused");
        QImage before = unfocused;
        std::size_t seen = logged().size();
        while (round.size() < limit) {
            press("Tab");
            std::vector<Stop> stops;
            const bool moved = waitUntil(
                [&] {
                    stops = logged();
                    return stops.size() > seen;
                },
                5s);
            if (!moved) {
                ADD_FAILURE() << name << ": Tab after " << round.size() << " stops went nowhere to be seen";
                break;
            }
            seen = stops.size();
            const Stop stop = stops.back();
            if (!round.empty() && stop.control == round.front().control &&
                stop.outline == round.front().outline) {
                break;
            }
            const QImage after = windowShot(id, "korvane-keys-" + name + "-" + appearance() + "-" +
                                                    std::to_string(round.size()));
            // Against the picture before the walk, or, where the control held the keyboard then
            // (a pane's switcher just chosen, a form's first field), the one before this Tab.
            const double share = std::max(ringShare(after, unfocused, stop.outline, accent()),
                                          ringShare(after, before, stop.outline, accent()));
            EXPECT_TRUE(stop.ringed && share >= 0.6)
                << name << " stop " << round.size() << " " << stop
                << " shows no ring: " << (stop.ringed ? "" : "none drawn, ") << "share " << share;
            round.push_back(stop);
            before = after;
        }
        // The round as it reads from the window's first stop.
        const auto first = std::find_if(round.begin(), round.end(),
                                        [&](const Stop& stop) { return stop.control == firstStop; });
        std::rotate(round.begin(), first == round.end() ? round.begin() : first, round.end());
        return round;
    }
    std::string firstStop = "Toggle Sidebar";

    // The controls, in this order, among the stops of the round (others may come between them).
    static void expectInOrder(const std::string& name, const std::vector<Stop>& round,
                              const std::vector<std::string>& controls) {
        std::size_t at = 0;
        for (const std::string& control : controls) {
            const auto found = std::find_if(round.begin() + static_cast<std::ptrdiff_t>(at), round.end(),
                                            [&](const Stop& stop) { return stop.control == control; });
            if (found == round.end()) {
                ADD_FAILURE() << name << ": \"" << control
                              << "\" not reached in order; the round: " << ::testing::PrintToString(round);
                return;
            }
            at = static_cast<std::size_t>(found - round.begin()) + 1;
        }
    }

    // Tab until the control called so holds the keyboard; false when a round passed without it.
    bool tabTo(const std::string& control, std::size_t limit = 120) {
        std::size_t seen = logged().size();
        for (std::size_t i = 0; i < limit; ++i) {
            press("Tab");
            std::vector<Stop> stops;
            if (!waitUntil(
                    [&] {
                        stops = logged();
                        return stops.size() > seen;
                    },
                    5s)) {
                return false;
            }
            seen = stops.size();
            if (stops.back().control == control) {
                return true;
            }
        }
        return false;
    }

    // The round, for a failure's report.
    void dump(const std::string& name, const std::vector<Stop>& round) {
        if (!HasFailure()) {
            return;
        }
        std::cerr << name << ":\n";
        for (const Stop& stop : round) {
            std::cerr << "  " << stop << "\n";
        }
    }
};

TEST_P(KeyboardRoad, EveryScreenIsWalkedByTabInReadingOrderWithARingAtEachStop) {
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+2", "Library"));
    // The window's own stops, before every screen's.
    const std::vector<std::string> window{"Toggle Sidebar", "New Chat"};
    const std::vector<std::string> sidebar{"Search chats", "Main navigation", "Ann, Pro plan"};
    auto with = [&](std::vector<std::string> toolbar, std::vector<std::string> screen) {
        std::vector<std::string> all = window;
        all.insert(all.end(), toolbar.begin(), toolbar.end());
        all.insert(all.end(), sidebar.begin(), sidebar.end());
        all.insert(all.end(), screen.begin(), screen.end());
        return all;
    };
    struct Screen {
        const char* keys;
        const char* title;
        std::vector<std::string> controls;
    };
    const std::vector<Screen> screens{
        {"ctrl+2", "Library",
         with({"Thumbnail Size", "Search photos", "Add Files", "Inspector"},
              {"Camera", "Lens", "Rating", "Place", "Archived", "Photos"})},
        {"ctrl+3", "Journeys", with({"Search", "New Journey"}, {"Journeys"})},
        {"ctrl+4", "Videos", with({"Add Files", "Inspector"}, {"Videos"})},
        {"ctrl+5", "Spots",
         with({"Show", "Drop Pin", "Search", "Inspector"}, {"Spots map", "Zoom In", "Zoom Out"})},
        {"ctrl+6", "Upload", with({"50.0 GB free", "8 photos at a time"}, {"Add Files…", "Add Folder…"})},
        {"ctrl+7", "Local Photos", with({"Add Folder…"}, {"Choose folder"})},
        {"ctrl+8", "Camera",
         with({}, {"Search network", "Camera IP", "Port", "Use HTTPS", "Username", "Password",
                   "Remember this camera", "Connect"})},
        {"ctrl+1", "Tobrin",
         with({"Your library"}, {"Message Tobrin", "Add files and options", "Your library"})},
    };
    for (const Screen& screen : screens) {
        focus(windowTitles().front());
        press(screen.keys);
        ASSERT_TRUE(waitForTitle(screen.title)) << ::testing::PrintToString(windowTitles());
        const std::vector<Stop> round = walk(screen.title, screen.title);
        dump(screen.title, round);
        expectInOrder(screen.title, round, screen.controls);
    }

    // A journey, opened from its card by the keyboard.
    focus(windowTitles().front());
    press("ctrl+3");
    ASSERT_TRUE(waitForTitle("Journeys"));
    ASSERT_TRUE(tabTo("Lisbon Light, 0 photos"));
    press("space");
    ASSERT_TRUE(waitForTitle("Lisbon Light")) << ::testing::PrintToString(windowTitles());
    {
        const std::vector<Stop> round = walk("Lisbon Light", "Journey");
        dump("Journey", round);
        expectInOrder("Journey", round,
                      {"Back to Journeys", "Ask Tobrin", "Share", "Add Photos or Videos", "More",
                       "Photos and videos", "Story, opens on the web", "Open story"});
    }

    // The profile, from the account menu.
    ASSERT_TRUE(tabTo("Ann, Pro plan"));
    press("space");
    ASSERT_TRUE(waitForMenu());
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Profile")) << ::testing::PrintToString(windowTitles());
    {
        const std::vector<Stop> round = walk("Profile", "Profile");
        dump("Profile", round);
        expectInOrder("Profile", round, with({}, {"Change avatar", "Change banner"}));
    }

    // The settings window, pane by pane: Tab reaches the switcher at its chosen pane, and the
    // right arrow chooses the next.
    focus("Profile");
    press("ctrl+comma");
    ASSERT_TRUE(waitForTitle("General")) << ::testing::PrintToString(windowTitles());
    struct Pane {
        const char* name;
        std::vector<std::string> controls;
    };
    const std::vector<Pane> panes{
        {"General",
         {"General", "Theme", "Open at login", "Show in the system tray",
          "Show progress at the top of the screen", "Show progress on the launcher icon"}},
        {"Uploads", {"Uploads", "Photos at a time", "Start uploading after checking"}},
        {"Tobrin & AI",
         {"Tobrin & AI", "AI features", "AI privacy details", "AI processing and data-sharing terms",
          "Star Ratings", "Comments", "Use memory"}},
        {"Account", {"Account", "Edit Profile…", "Manage Storage", "Sign Out"}},
        {"Advanced",
         {"Advanced", "Open Config File", "Reload config file", "Configuration file contents", "Show Folder",
          "Log detail", "Delete Logs…", "Check Server Again", "Copy Diagnostics"}}};
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const Pane& pane = panes[i];
        if (i > 0) {
            focus(panes[i - 1].name);
            ASSERT_TRUE(tabTo(panes[i - 1].name)) << pane.name;
            press("Right");
            ASSERT_TRUE(waitForTitle(pane.name)) << ::testing::PrintToString(windowTitles());
        }
        firstStop = pane.name;
        const std::vector<Stop> round = walk(pane.name, std::string("Settings-") + pane.name);
        dump(pane.name, round);
        expectInOrder(pane.name, round, pane.controls);
    }
}

// Signed out: the sign-in screen and its e-mail form, whose black Sign In button shows its ring.
TEST_P(KeyboardRoad, TheSignInScreenIsWalkedByTabWithARingAtEachStop) {
    launch();
    ASSERT_TRUE(waitForTitle("Korvane")) << readIfAny(session.path("korvane-0.log"));
    ASSERT_TRUE(waitForStart());
    firstStop = "";
    const std::vector<Stop> start = walk("Korvane", "SignIn");
    dump("Sign-in", start);
    ASSERT_FALSE(start.empty());
    // The e-mail form, opened from the screen's first stop.
    focus("Korvane");
    ASSERT_TRUE(tabTo(start.front().control));
    press("space");
    firstStop = "Back";
    const std::vector<Stop> form = walk("Korvane", "SignIn-form");
    dump("Sign-in form", form);
    expectInOrder("Sign-in form", form, {"Back", "Email", "Password", "Show Password", "Sign In"});
}

INSTANTIATE_TEST_SUITE_P(Appearances, KeyboardRoad, ::testing::Values("light", "dark"));

} // namespace
