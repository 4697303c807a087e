// The built program's sidebar chats on the road a person takes: the assistant's saved chats
// listed under their dates, one renamed through its menu and the alert, one deleted, and nothing
// of them asked for once the user has signed out. Judged from the service's journal and pictures
// of the screen.
#include "KorvaneCore/json/JSONValue.h"
#include "ProgramRoadTesting.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace korvane::endtoend;
using korvane::JSONValue;

struct SidebarChatsRoad : ProgramRoad {

    static std::string text(const JSONValue& variables, const char* key) {
        const JSONValue* value = variables[key];
        return value && value->stringValue() ? *value->stringValue() : std::string();
    }
};

// Where the rows are in the window (its menu bar included), as the pictures show them.
constexpr std::pair<int, int> todayRow{80, 418};
constexpr std::pair<int, int> oldRow{80, 526};
constexpr std::pair<int, int> accountRow{70, 828};

struct SidebarChatsRoadIn : SidebarChatsRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(SidebarChatsRoadIn, TheStoredChatsAreListedRenamedDeletedAndGoneAtSignOut) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    constexpr std::int64_t day = 24 * 60 * 60;
    const std::string today = service->seedAssistantChat("Sunrise at Belém Tower", now);
    const std::string week = service->seedAssistantChat("Best frames from Lisbon", now - 3 * day);
    const std::string old = service->seedAssistantChat("Packing list for Tromsø", now - 42 * day);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    // A new account lands on the uploads.
    ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles()) << log();
    const std::string window = "Upload";
    ASSERT_TRUE(waitForJournal([&] { return !asked("AssistantChatList").empty(); })) << log();
    // Under their dates, newest first.
    settledScreenshot("korvane-sidebar-chats-" + appearance);

    // Renamed from the first chat's menu, through the alert: its field holds the title, selected,
    // so typing replaces it.
    const std::size_t lists = asked("AssistantChatList").size();
    const auto before = shownWindows();
    const std::size_t windows = before.size();
    ASSERT_TRUE(session.click(window, todayRow.first, todayRow.second, 3));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForWindowCount(windows + 1)) << ::testing::PrintToString(windowTitles()) << log();
    newWindowShot("korvane-sidebar-rename-" + appearance, before);
    EXPECT_TRUE(session.type("Sunrise over Belém"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !asked("RenameAssistantChat").empty(); })) << log();
    const JSONValue renamed = asked("RenameAssistantChat").front();
    EXPECT_EQ(text(renamed, "id"), today);
    EXPECT_EQ(text(renamed, "title"), "Sunrise over Belém");
    EXPECT_EQ(service->assistantChats().size(), 3u);
    // The list is asked for again.
    ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() > lists; })) << log();
    ASSERT_TRUE(waitForWindowCount(windows)) << ::testing::PrintToString(windowTitles());
    settledScreenshot("korvane-sidebar-renamed-" + appearance);

    // The oldest deleted from its menu; the alert's destructive choice is taken by hand.
    ASSERT_TRUE(session.click(window, oldRow.first, oldRow.second, 3));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForWindowCount(windows + 1)) << ::testing::PrintToString(windowTitles()) << log();
    newWindowShot("korvane-sidebar-delete-" + appearance, before);
    press("shift+Tab");
    press("space");
    ASSERT_TRUE(waitForJournal([&] { return !asked("DeleteAssistantChat").empty(); })) << log();
    EXPECT_EQ(text(asked("DeleteAssistantChat").front(), "id"), old);
    EXPECT_EQ(service->assistantChats().size(), 2u);
    ASSERT_TRUE(waitForWindowCount(windows)) << ::testing::PrintToString(windowTitles());
    settledScreenshot("korvane-sidebar-deleted-" + appearance);

    // Signed out from the account menu's last item: the sign-in window, and no list asked for.
    ASSERT_TRUE(session.click(window, accountRow.first, accountRow.second));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Up");
    press("Return");
    // Asked first, its destructive choice taken by hand.
    ASSERT_TRUE(waitForWindowCount(windows + 1)) << ::testing::PrintToString(windowTitles()) << log();
    newWindowShot("korvane-sidebar-sign-out-alert-" + appearance, before);
    press("shift+Tab");
    press("space");
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto titles = windowTitles();
            return titles.size() == 1 && titles.front() == "Korvane";
        },
        20s))
        << ::testing::PrintToString(windowTitles()) << log();
    const std::size_t listsAtSignOut = asked("AssistantChatList").size();
    settledScreenshot("korvane-sidebar-signed-out-" + appearance);
    EXPECT_EQ(asked("AssistantChatList").size(), listsAtSignOut);
    (void)week;
}

INSTANTIATE_TEST_SUITE_P(Appearances, SidebarChatsRoadIn, ::testing::Values("light", "dark"));

} // namespace
