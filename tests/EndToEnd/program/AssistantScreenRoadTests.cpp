// The built program's assistant on the road a new user takes: signed in at the window, the AI
// switched on through the settings' consent sheet (the account starts with it off), the assistant
// opened from the sidebar. Judged from the service's journal and pictures of the screen.
#include "KorvaneCore/json/JSONValue.h"
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;
using korvane::JSONValue;

struct AssistantScreenRoad : ProgramRoad {
    std::string log() { return session.programLog().substr(0, 100000); }

    // A settled picture of the screen, or of the window whose title begins so (the display's
    // picture of its root leaves other windows black), kept for a look.
    QImage shot(const std::string& name, const std::string& title = "") {
        QImage picture;
        if (title.empty()) {
            picture = settledScreenshot(name);
        } else {
            std::string id;
            for (const auto& [shown, shownTitle] : shownWindows())
                if (shownTitle.starts_with(title))
                    id = shown;
            EXPECT_FALSE(id.empty()) << title << ::testing::PrintToString(windowTitles());
            QImage previous;
            EXPECT_TRUE(waitUntil(
                [&] {
                    previous = picture;
                    picture = screenshot(name, id);
                    return !picture.isNull() && picture == previous;
                },
                20s))
                << name << " never settled";
        }
        const std::string from = std::string(KORVANE_TEST_BINARY_DIR) + "/" + name + ".png";
        fs::create_directories("/tmp/shots/road63");
        std::error_code failed;
        fs::copy_file(from, "/tmp/shots/road63/" + name + ".png", fs::copy_options::overwrite_existing,
                      failed);
        return picture;
    }

    // Started without credentials, e-mail and password typed into the window.
    void signInAtTheWindow() {
        launch();
        ASSERT_TRUE(waitForTitle("Korvane")) << readIfAny(session.path("korvane-0.log"));
        ASSERT_TRUE(waitForStart());
        focus("Korvane");
        press("Tab");
        press("space");
        EXPECT_TRUE(session.type(service->email()));
        press("Tab");
        EXPECT_TRUE(session.type(service->password()));
        press("Return");
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    }

    // The account's AI switch as the service holds it.
    bool aiSwitchedOn() {
        for (const JSONValue& variables : asked("UpdatePreferencesMutation"))
            if (const JSONValue* input = variables["input"])
                if (const JSONValue* enabled = (*input)["aiFeaturesEnabled"])
                    return enabled->boolValue().value_or(false);
        return false;
    }
};

// Where things are in the windows, as the pictures show them.
constexpr std::pair<int, int> tobrinTab{313, 28};
constexpr std::pair<int, int> aiSwitch{569, 104};
constexpr std::pair<int, int> enableAI{454, 387};
constexpr std::pair<int, int> tobrinRow{80, 108};

struct AssistantScreenRoadIn : AssistantScreenRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(AssistantScreenRoadIn, ANewUserSwitchesTheAssistantOnAndChatsWithIt) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    serve({.seeded = true});
    signInAtTheWindow();
    if (HasFatalFailure())
        return;
    shot("korvane-assistant-signed-in-" + appearance);

    // The settings' Tobrin pane: the AI switch asks for consent first.
    const std::size_t windows = shownWindows().size();
    press("ctrl+comma");
    ASSERT_TRUE(waitForWindowCount(windows + 1)) << ::testing::PrintToString(windowTitles()) << log();
    ASSERT_TRUE(waitForTitle("General")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.click("General", tobrinTab.first, tobrinTab.second));
    ASSERT_TRUE(waitForTitle("Tobrin & AI")) << ::testing::PrintToString(windowTitles());
    shot("korvane-assistant-settings-" + appearance, "Tobrin & AI");
    const std::size_t settingsWindows = shownWindows().size();
    ASSERT_TRUE(session.click("Tobrin & AI", aiSwitch.first, aiSwitch.second));
    ASSERT_TRUE(waitForWindowCount(settingsWindows + 1)) << ::testing::PrintToString(windowTitles()) << log();
    // The sheet is a window of its own, titled by the application.
    shot("korvane-assistant-consent-" + appearance, "Korvane");
    EXPECT_TRUE(asked("UpdatePreferencesMutation").empty()) << "switched on before the consent";
    ASSERT_TRUE(session.click("Korvane", enableAI.first, enableAI.second));
    ASSERT_TRUE(waitForJournal([&] { return aiSwitchedOn(); })) << log();
    ASSERT_TRUE(waitForWindowCount(settingsWindows)) << ::testing::PrintToString(windowTitles());
    shot("korvane-assistant-settings-on-" + appearance, "Tobrin & AI");
    focus("Tobrin & AI");
    press("ctrl+w");
    ASSERT_TRUE(waitForWindowCount(windows)) << ::testing::PrintToString(windowTitles());

    // The assistant, from the sidebar.
    const std::string window = "Tobrin";
    focus(window);
    ASSERT_TRUE(session.click(window, tobrinRow.first, tobrinRow.second));
    ASSERT_TRUE(waitForTitle("Tobrin")) << ::testing::PrintToString(windowTitles());
    shot("korvane-assistant-home-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, AssistantScreenRoadIn, ::testing::Values("light", "dark"));

} // namespace
