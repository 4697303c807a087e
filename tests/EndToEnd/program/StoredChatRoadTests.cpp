// The built program opening a long chat the service stores: 2,000 messages with 3,000 pictures of
// the library, opened from the sidebar, left for the library and come back to. While each step
// runs the window is pinged through the X server every 100 ms and the program's resident size
// read; each step is judged by the longest ping, the opening also by its growth and by the
// pictures it asked for, and pictures of the screen are kept for a look.
#include "ProgramRoadTesting.h"
#include "testing/ProgramVitals.h"

#include <cstdio>

// Named, not anonymous: the files of the target are compiled together.
namespace storedchatroad {

using namespace korvane::endtoend;
using korvane::testing::ProgramVitals;

constexpr std::size_t messages = 2000;
// The longest the window may take to answer a ping: the program's own bound is 100 ms (its bench
// holds it there); a ping's round trip adds the X server, on a machine shared by several builds.
// Far under the freezes of 2.6 to 4.8 s before the transcript made views only near what is shown.
constexpr std::chrono::milliseconds answerBound{250};
// What opening the chat may add to the resident size: its messages, the rows in view and their
// pictures (it was a gigabyte while every row had its widgets and asked for its pictures).
constexpr std::uint64_t growthBound = 150ull * 1024 * 1024;
// Where the sidebar lists the first chat under Today, as the pictures show it.
constexpr std::pair<int, int> todayRow{80, 418};

struct StoredChatRoad : ProgramRoad {
    std::unique_ptr<ProgramVitals> vitals;

    // The step has run its course: the service asked nothing for a second, and the window has
    // answered pings for two seconds since.
    void settleStep() {
        service->waitForQuietJournal(std::chrono::milliseconds(1000), std::chrono::seconds(60));
        const std::uint64_t answered = vitals->answeredPings();
        EXPECT_TRUE(waitUntil([&] { return vitals->answeredPings() >= answered + 20; }, 30s))
            << "the window stopped answering";
    }
    // The figures since `vitals->restart()`, printed for the record, and the bounds of the step.
    void judge(const std::string& name, bool growth) {
        std::printf("[ step ] %s: idle %.0f MB, peak +%.0f MB, longest ping %lld ms, %llu pings\n",
                    name.c_str(), double(vitals->idleBytes()) / (1024 * 1024),
                    double(vitals->grownBytes()) / (1024 * 1024),
                    static_cast<long long>(vitals->longestWait().count()),
                    static_cast<unsigned long long>(vitals->answeredPings()));
        std::fflush(stdout);
        EXPECT_FALSE(session.launched(0).exited()) << name << ": the program is gone\n" << log();
        EXPECT_LE(vitals->longestWait(), answerBound) << name;
        if (growth) {
            EXPECT_LE(vitals->grownBytes(), growthBound) << name;
        }
    }
};

TEST_F(StoredChatRoad, ALongChatOpensAndIsLeftAndComeBackToWithTheWindowAnswering) {
    // A picture of its own for every picture of the chat.
    serve({.seedPhotos = messages / 2 * 3, .aiFeaturesEnabled = true});
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string chat = service->seedLongAssistantChat("Coast notes", now, messages);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+1", "Tobrin"));
    ASSERT_TRUE(waitForJournal([&] { return !asked("AssistantChatList").empty(); })) << log();
    settledScreenshot("korvane-long-chat-home");
    std::string window;
    for (const auto& [id, title] : shownWindows()) {
        if (title.starts_with("Tobrin")) {
            window = id;
        }
    }
    ASSERT_FALSE(window.empty()) << ::testing::PrintToString(windowTitles());
    vitals = std::make_unique<ProgramVitals>(display, window, session.launched(0).pid(), 100ms);
    ASSERT_EQ(vitals->failure(), "");
    ASSERT_TRUE(waitUntil([&] { return vitals->answeredPings() >= 2; }, 10s)) << "the window never answered";

    // Opened from the sidebar: the window says its title, the service hands over its messages.
    const std::size_t picturesBefore = service->thumbnailsAsked();
    vitals->restart();
    ASSERT_TRUE(session.click("Tobrin", todayRow.first, todayRow.second));
    ASSERT_TRUE(waitForTitle("Coast notes", 60s)) << ::testing::PrintToString(windowTitles()) << log();
    ASSERT_TRUE(waitForJournal([&] {
        const auto chats = asked("AssistantChat");
        return std::any_of(chats.begin(), chats.end(), [&](const korvane::JSONValue& variables) {
            const korvane::JSONValue* id = variables["id"];
            return id && id->stringValue() && *id->stringValue() == chat;
        });
    })) << log();
    settleStep();
    judge("open the chat", true);
    // The rows in view asked for theirs: a handful of the chat's 3,000.
    const std::size_t pictures = service->thumbnailsAsked() - picturesBefore;
    std::printf("[ step ] pictures asked: %zu\n", pictures);
    EXPECT_GT(pictures, 0u);
    EXPECT_LE(pictures, 60u);
    settledScreenshot("korvane-long-chat-open");

    // Left for the library and come back to.
    vitals->restart();
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    settleStep();
    judge("leave it for the library", false);
    vitals->restart();
    press("ctrl+1");
    ASSERT_TRUE(waitForTitle("Coast notes")) << ::testing::PrintToString(windowTitles());
    settleStep();
    judge("come back to it", true);
    settledScreenshot("korvane-long-chat-back");
}

// The same chat opened at its end, read upwards at 100 % and at 125 %, in light and dark: by the
// wheel over its text from the moment it shows, and by Page Up once a click on the text gave that
// the keyboard. Every step shows another part of the chat.
struct LongChatScrollRoad : ProgramRoad, ::testing::WithParamInterface<std::tuple<const char*, const char*>> {
    double scale() const { return std::string(std::get<0>(GetParam())) == "125" ? 1.25 : 1.0; }
    // A point of the window given in its pixels at 100 %.
    std::pair<int, int> at(int x, int y) const {
        return {static_cast<int>(x * scale()), static_cast<int>(y * scale())};
    }
    // The chat's part of the window (the pane above the composer), as drawn once it held still.
    QImage pane(const std::string& name) {
        const QImage window = shot(name, "Coast notes");
        const auto [left, top] = at(300, 80);
        const auto [right, bottom] = at(1100, 560);
        return window.copy(left, top, right - left, bottom - top);
    }
};

TEST_P(LongChatScrollRoad, OpenedAtItsEndItReadsUpwardsByTheWheelAndByPageUp) {
    const auto [scaleName, appearance] = GetParam();
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", scale() == 1.0 ? "1" : "1.25");
    serve({.seedPhotos = messages / 2 * 3, .aiFeaturesEnabled = true});
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    service->seedLongAssistantChat("Coast notes", now, messages);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+1", "Tobrin"));
    ASSERT_TRUE(waitForJournal([&] { return !asked("AssistantChatList").empty(); })) << log();
    settleJournal();
    const auto [todayX, todayY] = at(todayRow.first, todayRow.second);
    ASSERT_TRUE(session.click("Tobrin", todayX, todayY));
    ASSERT_TRUE(waitForTitle("Coast notes", 60s)) << ::testing::PrintToString(windowTitles()) << log();
    ASSERT_TRUE(waitForJournal([&] { return !asked("AssistantChat").empty(); })) << log();
    settleJournal();
    const std::string prefix = std::string("korvane-long-chat-scroll-") + scaleName + "-" + appearance;
    QImage previous = pane(prefix + "-end");

    // The wheel over the middle of the chat, a step at a time, as soon as it shows its end.
    const auto [overX, overY] = at(700, 320);
    for (int turn = 0; turn < 8; ++turn) {
        ASSERT_TRUE(session.click("Coast notes", overX, overY, 4));
        const QImage now = pane(prefix + "-wheel");
        EXPECT_NE(now, previous) << "wheel step " << turn << " left the chat where it was";
        previous = now;
    }

    // A click on the text of the last reply, then Page Up: a page further up each time.
    ASSERT_TRUE(session.click("Coast notes", overX, overY, 5, 40));
    previous = pane(prefix + "-back-at-end");
    // "with light a …", plain words at the start of the last reply's fourth line from its end.
    const auto [textX, textY] = scale() == 1.0 ? std::pair{420, 588} : std::pair{490, 660};
    ASSERT_TRUE(session.click("Coast notes", textX, textY));
    for (int page = 0; page < 4; ++page) {
        press("Prior");
        const QImage now = pane(prefix + "-page-up");
        EXPECT_NE(now, previous) << "Page Up " << page << " left the chat where it was";
        previous = now;
    }
    EXPECT_FALSE(session.launched(0).exited()) << log();
}

INSTANTIATE_TEST_SUITE_P(ScalesAndAppearances, LongChatScrollRoad,
                         ::testing::Combine(::testing::Values("100", "125"),
                                            ::testing::Values("light", "dark")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

} // namespace storedchatroad
