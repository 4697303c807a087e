// The built program's assistant on the road a new user takes: signed in at the window, the AI
// switched on through the settings' consent sheet (the account starts with it off), the assistant
// opened from the sidebar on its home, a message streamed piece by piece and one stopped, the chat
// renamed and deleted from the sidebar, a picture attached to the next message, a plan run, and
// the photos a reply finds shown with their pictures and opened in the program's own viewer.
// Judged from the service's journal (the turns' bodies, the disconnect, the upload) and pictures
// of the screen.
#include "KorvaneCore/json/JSONValue.h"
#include "ProgramRoadTesting.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

using namespace korvane::endtoend;
using korvane::JSONValue;

struct AssistantScreenRoad : ProgramRoad {

    // The window shown since `before` was taken, as drawn once it stopped changing.
    QImage newWindowShot(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& before) {
        QImage picture;
        QImage previous;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const auto& shown : shownWindows()) {
                    if (std::find(before.begin(), before.end(), shown) == before.end()) {
                        previous = picture;
                        picture = screenshot(name, shown.first);
                        return !picture.isNull() && picture == previous;
                    }
                }
                return false;
            },
            20s))
            << name << " never settled";
        return picture;
    }
    // The turns the service streamed.
    std::vector<LocalServiceEntry> turns() const {
        std::vector<LocalServiceEntry> out;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.kind == Kind::request && entry.path == "/api/assistant" && entry.status == 200) {
                out.push_back(entry);
            }
        }
        return out;
    }

    static std::string text(const JSONValue& variables, const char* key) {
        const JSONValue* value = variables[key];
        return value && value->stringValue() ? *value->stringValue() : std::string();
    }

    // The account's AI switch as the service holds it.
    bool aiSwitchedOn() {
        for (const JSONValue& variables : asked("UpdatePreferencesMutation")) {
            if (const JSONValue* input = variables["input"]) {
                if (const JSONValue* enabled = (*input)["aiFeaturesEnabled"]) {
                    return enabled->boolValue().value_or(false);
                }
            }
        }
        return false;
    }
};

// Where things are in the windows, as the pictures show them.
constexpr std::pair<int, int> tobrinTab{313, 28};
constexpr std::pair<int, int> aiSwitch{569, 104};
constexpr std::pair<int, int> enableAI{454, 423};
constexpr std::pair<int, int> tobrinRow{80, 108};
constexpr std::pair<int, int> homeInput{568, 367};
constexpr std::pair<int, int> todayRow{80, 418};
constexpr std::pair<int, int> homePlus{464, 405};
constexpr std::pair<int, int> attachRow{77, 67};
constexpr std::pair<int, int> attachedInput{568, 382};
constexpr std::pair<int, int> conversationPlus{443, 798};
constexpr std::pair<int, int> runPlan{467, 675};
constexpr std::pair<int, int> stopButton{1143, 798};
constexpr std::pair<int, int> conversationInput{666, 758};
constexpr std::pair<int, int> planSwitch{268, 118};
// The middles of the three tiles of the photos a reply found, and where the window's top left
// corner stands in the pictures of the screen.
constexpr std::array<std::pair<int, int>, 3> photoTiles{{{463, 570}, {590, 570}, {717, 570}}};
constexpr std::pair<int, int> windowInShot{140, 70};
// The link of the words under them.
constexpr std::pair<int, int> photoLink{811, 652};

struct AssistantScreenRoadIn : AssistantScreenRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(AssistantScreenRoadIn, ANewUserSwitchesTheAssistantOnAndChatsWithIt) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    serve({.seeded = true});
    signInAtTheWindow();
    if (HasFatalFailure()) {
        return;
    }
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
    const QImage consent = shot("korvane-assistant-consent-" + appearance, "Korvane");
    EXPECT_TRUE(asked("UpdatePreferencesMutation").empty()) << "switched on before the consent";
    // A click on the bare sheet would wait out the journal below without saying why.
    ASSERT_TRUE(consent.valid(enableAI.first, enableAI.second)) << consent.width() << "×" << consent.height();
    ASSERT_NE(consent.pixel(enableAI.first, enableAI.second), consent.pixel(4, consent.height() - 4))
        << "no Enable AI button where the road clicks: has the sheet's layout moved it?";
    ASSERT_TRUE(session.click("Korvane", enableAI.first, enableAI.second));
    ASSERT_TRUE(waitForJournal([&] { return aiSwitchedOn(); })) << log();
    ASSERT_TRUE(waitForWindowCount(settingsWindows)) << ::testing::PrintToString(windowTitles());
    shot("korvane-assistant-settings-on-" + appearance, "Tobrin & AI");
    focus("Tobrin & AI");
    press("ctrl+w");
    ASSERT_TRUE(waitForWindowCount(windows)) << ::testing::PrintToString(windowTitles());

    // The assistant, from the sidebar.
    std::string window = "Tobrin";
    focus(window);
    ASSERT_TRUE(session.click(window, tobrinRow.first, tobrinRow.second));
    ASSERT_TRUE(waitForTitle("Tobrin")) << ::testing::PrintToString(windowTitles());
    shot("korvane-assistant-home-" + appearance);
    // The home's recent photos are the library's newest.
    EXPECT_FALSE(asked("ImagesQuery").empty());

    // The skill list under "/".
    ASSERT_TRUE(session.click(window, homeInput.first, homeInput.second));
    EXPECT_TRUE(session.type("/"));
    shot("korvane-assistant-skills-" + appearance);
    press("BackSpace");

    // The options popover from "+".
    const auto beforePopover = shownWindows();
    ASSERT_TRUE(session.click(window, homePlus.first, homePlus.second));
    // Only an assistant that knows it is on opens its options.
    ASSERT_TRUE(waitForWindowCount(beforePopover.size() + 1))
        << "no options: is the assistant still off after the consent? "
        << ::testing::PrintToString(windowTitles());
    // The panel is a window of its own over the composer.
    newWindowShot("korvane-assistant-popover-" + appearance, beforePopover);
    press("Escape");
    ASSERT_TRUE(waitForWindowCount(beforePopover.size())) << ::testing::PrintToString(windowTitles());

    // A message whose reply the service lets on one pause at a time.
    service->holdAssistantPauses();
    ASSERT_TRUE(session.click(window, homeInput.first, homeInput.second));
    EXPECT_TRUE(session.type("Tell me about the golden hour"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !turns().empty(); })) << log();
    const LocalServiceEntry first = turns().front();
    ASSERT_TRUE(first.body);
    const JSONValue body = JSONValue::fromJSONString(*first.body).value_or(JSONValue());
    EXPECT_NE(first.body->find("Tell me about the golden hour"), std::string::npos) << *first.body;
    EXPECT_EQ(text(body, "mode"), "edit") << *first.body;
    EXPECT_EQ(body["chatId"], nullptr) << "a new chat names none";
    // The reply grows on screen while the service holds it: each piece let on shows.
    // (Before the first piece the awaiting row's spinner turns: the picture is taken as it is.)
    std::vector<QImage> snapshots{screenshot("korvane-assistant-stream-0-" + appearance)};
    for (int piece = 1; piece <= 3; ++piece) {
        const std::string name = "korvane-assistant-stream-" + std::to_string(piece) + "-" + appearance;
        service->releaseAssistantPause();
        // Changed, then drawn to the end: the spinner stops once the first piece shows.
        ASSERT_TRUE(waitUntil([&] { return screenshot(name) != snapshots.back(); }, 20s))
            << "piece " << piece << " never showed";
        snapshots.push_back(shot(name));
    }
    service->releaseAssistantPauses();
    ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() >= 2; })) << log();
    shot("korvane-assistant-reply-" + appearance);
    ASSERT_EQ(service->assistantChats().size(), 1u);
    const korvane::testing::LocalServiceChat chat = service->assistantChats().front();
    EXPECT_EQ(chat.title, "Tell me about the golden hour");
    // The window is titled by the chat.
    ASSERT_TRUE(waitForTitle(chat.title)) << ::testing::PrintToString(windowTitles());
    window = chat.title;

    // Stopped mid-reply: the program leaves the turn, and the service sees it go.
    service->holdAssistantPauses();
    EXPECT_TRUE(session.type("Tell me more about light"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return turns().size() == 2; })) << log();
    EXPECT_NE(turns().back().body->find("\"chatId\":\"" + chat.id + "\""), std::string::npos)
        << "the second turn goes on in the same chat: " << *turns().back().body;
    service->releaseAssistantPause();
    shot("korvane-assistant-stopping-" + appearance);
    ASSERT_TRUE(session.click(window, stopButton.first, stopButton.second));
    // The first turn's connection may be seen going too, once its reply had ended: what counts is
    // that the stopped turn's connection goes.
    const auto stoppedTurnLeft = [&] {
        const auto left = service->entries(Kind::disconnect);
        return std::any_of(left.begin(), left.end(), [&](const LocalServiceEntry& entry) {
            return entry.connectionID == turns().back().connectionID;
        });
    };
    ASSERT_TRUE(waitForJournal(stoppedTurnLeft)) << log();
    service->releaseAssistantPauses();
    shot("korvane-assistant-stopped-" + appearance);

    // The chat in the sidebar under its title: renamed from its menu, then deleted.
    const auto before = shownWindows();
    ASSERT_TRUE(session.click(window, todayRow.first, todayRow.second, 3));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForWindowCount(before.size() + 1)) << ::testing::PrintToString(windowTitles()) << log();
    newWindowShot("korvane-assistant-rename-" + appearance, before);
    EXPECT_TRUE(session.type("Golden hour notes"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !asked("RenameAssistantChat").empty(); })) << log();
    EXPECT_EQ(text(asked("RenameAssistantChat").front(), "id"), chat.id);
    EXPECT_EQ(text(asked("RenameAssistantChat").front(), "title"), "Golden hour notes");
    ASSERT_TRUE(waitForWindowCount(before.size())) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForTitle("Golden hour notes")) << ::testing::PrintToString(windowTitles());
    window = "Golden hour notes";
    shot("korvane-assistant-renamed-" + appearance);

    ASSERT_TRUE(session.click(window, todayRow.first, todayRow.second, 3));
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForWindowCount(before.size() + 1)) << ::testing::PrintToString(windowTitles()) << log();
    newWindowShot("korvane-assistant-delete-" + appearance, before);
    press("shift+Tab");
    press("space");
    ASSERT_TRUE(waitForJournal([&] { return !asked("DeleteAssistantChat").empty(); })) << log();
    EXPECT_EQ(text(asked("DeleteAssistantChat").front(), "id"), chat.id);
    EXPECT_TRUE(service->assistantChats().empty());
    ASSERT_TRUE(waitForWindowCount(before.size())) << ::testing::PrintToString(windowTitles());
    shot("korvane-assistant-deleted-" + appearance);

    // A picture attached from the options: it uploads at once and goes with the next message.
    ASSERT_TRUE(waitForTitle("Tobrin")) << ::testing::PrintToString(windowTitles());
    window = "Tobrin";
    fs::create_directories(folder / "Pictures");
    const std::string picture = korvane::testing::makeHalvesJPEG(folder / "Pictures", "Dune.jpg", 800, 600);
    const auto beforeOptions = shownWindows();
    ASSERT_TRUE(session.click(window, homePlus.first, homePlus.second));
    ASSERT_TRUE(waitForWindowCount(beforeOptions.size() + 1)) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.click("Korvane", attachRow.first, attachRow.second));
    // The file chooser in place of the options, its name field holding the keyboard.
    ASSERT_TRUE(waitForTitle("Attach images or PDFs (up to 4)")) << ::testing::PrintToString(windowTitles());
    newWindowShot("korvane-assistant-attach-panel-" + appearance, beforeOptions);
    EXPECT_TRUE(session.type(picture));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !service->entries(Kind::attachment).empty(); })) << log();
    const LocalServiceEntry upload = service->entries(Kind::attachment).front();
    EXPECT_EQ(upload.name, "Dune.jpg");
    EXPECT_EQ(upload.size, fs::file_size(picture));
    shot("korvane-assistant-attached-" + appearance);
    std::size_t lists = asked("AssistantChatList").size();
    ASSERT_TRUE(session.click(window, attachedInput.first, attachedInput.second));
    EXPECT_TRUE(session.type("What works in this photo?"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return turns().size() == 3; })) << log();
    const std::string attachmentId = fs::path(upload.storedPath).filename().string();
    const std::string withPicture = *turns().back().body;
    EXPECT_NE(withPicture.find("\"attachmentIds\":[\"" + attachmentId + "\"]"), std::string::npos)
        << withPicture;
    EXPECT_NE(withPicture.find("\"filename\":\"Dune.jpg\""), std::string::npos) << withPicture;
    ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() > lists; })) << log();
    ASSERT_TRUE(waitForTitle("What works in this photo?")) << ::testing::PrintToString(windowTitles());
    window = "What works in this photo?";
    shot("korvane-assistant-with-picture-" + appearance);

    // Plan mode from the options: the reply offers "Run this plan", which goes ahead in edit mode.
    const auto beforePlan = shownWindows();
    ASSERT_TRUE(session.click(window, conversationPlus.first, conversationPlus.second));
    ASSERT_TRUE(waitForWindowCount(beforePlan.size() + 1)) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.click("Korvane", planSwitch.first, planSwitch.second));
    newWindowShot("korvane-assistant-plan-switch-" + appearance, beforePlan);
    press("Escape");
    ASSERT_TRUE(waitForWindowCount(beforePlan.size())) << ::testing::PrintToString(windowTitles());
    lists = asked("AssistantChatList").size();
    ASSERT_TRUE(session.click(window, conversationInput.first, conversationInput.second));
    EXPECT_TRUE(session.type("Plan a sunrise shoot at the dunes"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return turns().size() == 4; })) << log();
    EXPECT_NE(turns().back().body->find("\"mode\":\"plan\""), std::string::npos) << *turns().back().body;
    ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() > lists; })) << log();
    shot("korvane-assistant-plan-" + appearance);
    lists = asked("AssistantChatList").size();
    ASSERT_TRUE(session.click(window, runPlan.first, runPlan.second));
    ASSERT_TRUE(waitForJournal([&] { return turns().size() == 5; })) << log();
    const JSONValue goAhead = JSONValue::fromJSONString(*turns().back().body).value_or(JSONValue());
    EXPECT_EQ(text(goAhead, "mode"), "edit") << *turns().back().body;
    EXPECT_NE(turns().back().body->find("\"text\":\"Go ahead with this plan.\""), std::string::npos)
        << *turns().back().body;
    ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() > lists; })) << log();
    shot("korvane-assistant-plan-run-" + appearance);

    // A turn the service breaks off: the notice under the transcript.
    lists = asked("AssistantChatList").size();
    ASSERT_TRUE(session.click(window, conversationInput.first, conversationInput.second));
    EXPECT_TRUE(session.type("Show me an error"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return turns().size() == 6; })) << log();
    EXPECT_EQ(turns().back().operation, "assistant error");
    shot("korvane-assistant-notice-" + appearance);

    // The photos a reply finds: tiles with the library's own pictures under the search's step,
    // and the words after them; a tile opens its photo in the library, inside the program.
    lists = asked("AssistantChatList").size();
    ASSERT_TRUE(session.click(window, conversationInput.first, conversationInput.second));
    EXPECT_TRUE(session.type("Which photos do I have?"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return turns().size() == 7; })) << log();
    EXPECT_EQ(turns().back().operation, "assistant photos");
    ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() > lists; })) << log();
    const QImage found = shot("korvane-assistant-photos-" + appearance);
    // The seeded photos are gradients of colours, each its own: the tiles' middles show them,
    // where a tile without its picture shows the grey placeholder.
    std::vector<QRgb> middles;
    for (const auto& [tileX, tileY] : photoTiles) {
        const int x = tileX + windowInShot.first;
        const int y = tileY + windowInShot.second;
        ASSERT_TRUE(found.valid(x, y));
        const QColor middle = found.pixelColor(x, y);
        EXPECT_GT(std::max({middle.red(), middle.green(), middle.blue()}) -
                      std::min({middle.red(), middle.green(), middle.blue()}),
                  30)
            << "no picture in the tile at " << x << "," << y << ": " << middle.name().toStdString();
        middles.push_back(middle.rgb());
    }
    EXPECT_EQ(std::set<QRgb>(middles.begin(), middles.end()).size(), middles.size());
    // The words' link is the first photo's page on the web host: the program's viewer shows it.
    ASSERT_TRUE(session.click(window, photoLink.first, photoLink.second));
    ASSERT_TRUE(waitForTitle("DSCF0412.JPG")) << ::testing::PrintToString(windowTitles()) << log();
    shot("korvane-assistant-photo-opened-" + appearance);
    // Back in the chat from the sidebar, the second tile opens the second photo.
    press("Escape");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.click("Library", todayRow.first, todayRow.second));
    ASSERT_TRUE(waitForTitle(window)) << ::testing::PrintToString(windowTitles());
    shot("korvane-assistant-photos-again-" + appearance);
    ASSERT_TRUE(session.click(window, photoTiles[1].first, photoTiles[1].second));
    ASSERT_TRUE(waitForTitle("DSCF0413.JPG")) << ::testing::PrintToString(windowTitles()) << log();
}

INSTANTIATE_TEST_SUITE_P(Appearances, AssistantScreenRoadIn, ::testing::Values("light", "dark"));

} // namespace
