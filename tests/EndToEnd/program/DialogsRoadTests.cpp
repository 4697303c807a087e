// The built program's dialogs at 125 %, light and dark, as a person opens them: "Rename Chat" and
// "Delete this chat?" from a chat's menu in the sidebar, and About Korvane from the Help menu, each
// pictured whole (no part of it left undrawn) and sized to what it says.
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;

struct DialogsRoad : ProgramRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(DialogsRoad, RenameDeleteAndAboutAt125) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", "1.25");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    constexpr std::int64_t day = 24 * 60 * 60;
    service->seedAssistantChat("Sunrise at Belém Tower", now);
    service->seedAssistantChat("Best frames from Lisbon", now - 3 * day);
    service->seedAssistantChat("Packing list for Tromsø", now - 42 * day);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles()) << log();
    ASSERT_TRUE(waitForJournal([&] { return !asked("AssistantChatList").empty(); })) << log();
    const std::string window = "Upload";
    focus(window);
    settledScreenshot("korvane-dialogs-window-125-" + appearance);
    // The rows where the sidebar draws them at 100 %, in the window's own pixels, scaled.
    const auto scaled = [](int at) { return at * 5 / 4; };
    const auto before = shownWindows();
    const std::size_t windows = before.size();

    ASSERT_TRUE(session.click(window, scaled(80), scaled(418), 3));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Return");
    ASSERT_FALSE(newWindowShot("korvane-dialog-rename-125-" + appearance, before).empty());
    press("Escape");
    ASSERT_TRUE(waitForWindowCount(windows)) << ::testing::PrintToString(windowTitles());

    ASSERT_TRUE(session.click(window, scaled(80), scaled(526), 3));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Down");
    press("Return");
    ASSERT_FALSE(newWindowShot("korvane-dialog-delete-125-" + appearance, before).empty());
    press("Escape");
    ASSERT_TRUE(waitForWindowCount(windows)) << ::testing::PrintToString(windowTitles());
    EXPECT_EQ(service->assistantChats().size(), 3u) << "Escape deleted nothing";

    // Help is the menu bar's last title; About Korvane its last item.
    ASSERT_TRUE(session.click(window, 362, 12));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Up");
    press("Return");
    ASSERT_TRUE(waitForTitle("About Korvane")) << ::testing::PrintToString(windowTitles());
    const std::string about = newWindowShot("korvane-dialog-about-125-" + appearance, before);
    ASSERT_FALSE(about.empty());
    const std::optional<korvane::testing::ScreenArea> area = session.windowArea(about);
    ASSERT_TRUE(area);
    EXPECT_GE(area->width, 300 * 5 / 4) << "the box is as wide as its texts";
}

INSTANTIATE_TEST_SUITE_P(Appearances, DialogsRoad, ::testing::Values("light", "dark"));

} // namespace
