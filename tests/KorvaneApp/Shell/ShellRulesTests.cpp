/*
 * Checks the shell's rules as plain functions: values go in, and the returned value is compared
 * whole, with no window shown and no event loop run. The title and notice tests cover the words
 * the user reads. The phase tests cover which root screen follows from the start and the sign-in
 * status. The sidebar tests cover the path from state to rows and back: one rule names the row
 * that fits the selection, two more turn a clicked row into a choice or a way back, and the last
 * ones build the rows and their titles.
 */
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Shell/ShellRules.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(WindowTitleTest, KorvaneWithoutToolbarUntilSignedInThenTheScreenAndAnyOtherEnvironment) {
    // The input holds, in order: ready, signed in, the sidebar item, the screen's own title, its
    // subtitle and the environment's name. The expected state holds the title, the subtitle and
    // whether there is a toolbar.
    struct Case {
        const char* name;
        WindowTitleInput input;
        WindowTitleState state;
    };
    // The first row passes the title "Lib" and still expects "Korvane", because a screen's title
    // counts only once the user is signed in. In the fifth row "staging" takes the place of "12
    // photos", while the "default" environment is never shown. The last row turns "On This Mac"
    // into "On This Computer".
    const Case cases[] = {
        {"starting",
         {false, false, SidebarItem::library, QStringLiteral("Lib"), std::nullopt, "default"},
         {QStringLiteral("Korvane"), QString(), false}},
        {"ready, signed out",
         {true, false, SidebarItem::videos, std::nullopt, std::nullopt, "default"},
         {QStringLiteral("Korvane"), QString(), false}},
        {"screen without a title",
         {true, true, SidebarItem::localPhotos, std::nullopt, std::nullopt, "default"},
         {QStringLiteral("Local Photos"), QString(), true}},
        {"screen's own title and subtitle",
         {true, true, SidebarItem::journeys, QStringLiteral("Iceland"), QStringLiteral("12 photos"),
          "default"},
         {QStringLiteral("Iceland"), QStringLiteral("12 photos"), true}},
        {"another environment wins the subtitle",
         {true, true, SidebarItem::journeys, std::nullopt, QStringLiteral("12 photos"), "staging"},
         {QStringLiteral("Journeys"), QStringLiteral("staging"), true}},
        {"the other desktop's words",
         {true, true, SidebarItem::upload, QStringLiteral("On This Mac"), std::nullopt, "default"},
         {QStringLiteral("On This Computer"), QString(), true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowTitleState(c.input), c.state);
    }
}

// The suffix is left out only when the whole title is empty or equals the application's name. A
// title that merely begins with that name, such as "Korvane Trip", still gets it.
TEST(WindowTitleTest, TheDesktopsNameOfTheWindowCarriesTheApplicationsOnce) {
    EXPECT_EQ(desktopWindowName(QStringLiteral("Tobrin")), QStringLiteral("Tobrin \u2014 Korvane"));
    EXPECT_EQ(desktopWindowName(QStringLiteral("Korvane")), QStringLiteral("Korvane"));
    EXPECT_EQ(desktopWindowName(QString()), QStringLiteral("Korvane"));
    EXPECT_EQ(desktopWindowName(QStringLiteral("Korvane Trip")),
              QStringLiteral("Korvane Trip \u2014 Korvane"));
}

TEST(NoticeAlertTest, MessageByScopeAndTheTextsApartByEmptyLines) {
    EXPECT_EQ(noticeAlertMessage(ErrorCenterScope::uploads), "Upload needs attention");
    EXPECT_EQ(noticeAlertMessage(ErrorCenterScope::localCatalog), "Local photos need attention");
    EXPECT_EQ(noticeAlertMessage(ErrorCenterScope::logs), "Korvane needs attention");
    // The last two values are the optional detail and trace ID. While both are absent the text is
    // the title alone, with no empty paragraphs after it.
    ErrorCenter::Notice notice{"1", ErrorCenterScope::auth, "Sign-in failed", std::nullopt, std::nullopt};
    EXPECT_EQ(noticeAlertText(notice), "Sign-in failed");
    notice.detail = "HTTP 500";
    notice.traceID = "abc";
    EXPECT_EQ(noticeAlertText(notice), "Sign-in failed\n\nHTTP 500\n\nTrace ID: abc");
}

// A long path broken over lines hid the reason after it ("Config at …/config.y…"): the reason
// comes first, naming the file, and the path on its own.
TEST(RootPhaseTest, TheRecoveryMessageGivesTheReasonFirstAndThePathApart) {
    // The folder name with spaces matters: the path cannot be found by cutting the message at the
    // first blank.
    const std::string path = "/home/someone with spaces/deeply/nested/folders/.korvane/config.yml";
    // The path ends in a different way from row to row: before a blank, at the end of the message,
    // before a colon or before a full stop. That punctuation stays in the message, so
    // "config.yml." keeps its dot and the path has none. The slash in "environments.a/b" does not
    // make it a path.
    const struct {
        std::string message;
        RecoveryMessage shown;
    } cases[] = {
        {"Config at " + path + " contains invalid YAML",
         {"Config at config.yml contains invalid YAML", path}},
        {"Unable to read config at " + path, {"Unable to read config at config.yml", path}},
        {"Config at " + path + " is invalid:\n\u2716 must use HTTP or HTTPS\n  \u2192 at environments.a/b",
         {"Config at config.yml is invalid:\n\u2716 must use HTTP or HTTPS\n  \u2192 at environments.a/b",
          path}},
        {"/h/.korvane/credentials.json: denied",
         {"credentials.json: denied", "/h/.korvane/credentials.json"}},
        {"Unable to read /h/.korvane/config.yml.", {"Unable to read config.yml.", "/h/.korvane/config.yml"}},
        // No path, or only a folder: the message as it is.
        {"Unable to start Korvane services", {"Unable to start Korvane services", std::nullopt}},
        {"Nothing at /tmp/ to use", {"Nothing at /tmp/ to use", std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recoveryMessage(c.message), c.shown) << c.message;
    }
}

TEST(RootPhaseTest, FollowsTheStartAndTheSignInStatus) {
    using Status = SignInService::Status;
    using Kind = RootPhase::Kind;
    // The phase depends on the kind of start and not on the runtime inside it, so null is enough
    // here.
    const auto ready = AppController::Startup::ready(nullptr);
    // The start is judged before the sign-in status: even an authenticated user sees the booting
    // phase until the start is ready.
    EXPECT_EQ(wantedPhase(AppController::Startup::starting(), Status::authenticated),
              (RootPhase{Kind::booting, "Starting Korvane", false}));
    // The flag given to failed() comes back as the last field of the phase; the booting and
    // sign-in phases compared here have false there.
    EXPECT_EQ(wantedPhase(AppController::Startup::failed("bad config", true), std::nullopt),
              (RootPhase{Kind::failed, "bad config", true}));
    EXPECT_EQ(wantedPhase(ready, Status::loading), (RootPhase{Kind::booting, "Opening your library", false}));
    EXPECT_EQ(wantedPhase(ready, Status::authenticated).kind, Kind::main);
    // The third argument holds the main screen back although the user is authenticated, and gives
    // the same phase as a status still loading.
    EXPECT_EQ(wantedPhase(ready, Status::authenticated, true),
              (RootPhase{Kind::booting, "Opening your library", false}))
        << "no screen before the account's own first one is chosen";
    // The steps in the middle of a sign-in, and its error, share one phase with the signed-out
    // status, so moving between them does not change the root screen.
    for (Status status : {Status::unauthenticated, Status::authenticating, Status::twoFactor,
                          Status::devicePending, Status::error}) {
        EXPECT_EQ(wantedPhase(ready, status), (RootPhase{Kind::signIn, {}, false}));
    }
}

TEST(SidebarRulesTest, TheOpenChatsRowIsWantedAndTheAssistantsRowAlwaysStartsANewChat) {
    // The open chat's ID counts only while the assistant's item is selected. With the library
    // selected, "c1" is ignored and the library's own row is wanted.
    EXPECT_EQ(wantedSidebarNode(SidebarItem::tobrin, std::string("c1")), SidebarNode::chat("c1"));
    EXPECT_EQ(wantedSidebarNode(SidebarItem::tobrin, std::nullopt), SidebarNode::ofItem(SidebarItem::tobrin));
    EXPECT_EQ(wantedSidebarNode(SidebarItem::library, std::string("c1")),
              SidebarNode::ofItem(SidebarItem::library));

    using K = SidebarChoice::Kind;
    EXPECT_EQ(sidebarChoice(SidebarNode::chat("c2"), SidebarItem::library),
              (SidebarChoice{K::openChat, "c2", {}}));
    // The missing ID stands for a new chat. The choice is made even though this item is already
    // selected, unlike the library's row below, which then gives the empty choice.
    EXPECT_EQ(sidebarChoice(SidebarNode::ofItem(SidebarItem::tobrin), SidebarItem::tobrin),
              (SidebarChoice{K::openChat, std::nullopt, {}}));
    EXPECT_EQ(sidebarChoice(SidebarNode::ofItem(SidebarItem::library), SidebarItem::library),
              SidebarChoice{});
    EXPECT_EQ(sidebarChoice(SidebarNode::ofItem(SidebarItem::spots), SidebarItem::library),
              (SidebarChoice{K::select, std::nullopt, SidebarItem::spots}));
    // Headers and the load-more row are part of the same list as the real rows, so a click on one
    // must come out as the empty choice.
    for (const auto& node :
         {SidebarNode::section("Chats"), SidebarNode::chatGroup("Today"), SidebarNode::loadMore()}) {
        EXPECT_FALSE(sidebarNodeSelectable(node));
        EXPECT_EQ(sidebarChoice(node, SidebarItem::library), SidebarChoice{});
    }
}

TEST(SidebarRulesTest, OnlyTheShownScreensOwnRowClickedAgainSendsItBack) {
    struct Case {
        SidebarNode node;
        SidebarItem selection;
        // The item whose screen goes back, or none when the click means something else.
        std::optional<SidebarItem> back;
    };
    const Case cases[] = {
        {SidebarNode::ofItem(SidebarItem::journeys), SidebarItem::journeys, SidebarItem::journeys},
        {SidebarNode::ofItem(SidebarItem::library), SidebarItem::library, SidebarItem::library},
        // Another screen's row selects that screen instead; the assistant's row starts a chat.
        {SidebarNode::ofItem(SidebarItem::journeys), SidebarItem::library, std::nullopt},
        {SidebarNode::ofItem(SidebarItem::tobrin), SidebarItem::tobrin, std::nullopt},
        {SidebarNode::chat("c1"), SidebarItem::tobrin, std::nullopt},
        {SidebarNode::section("Chats"), SidebarItem::journeys, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sidebarReselection(c.node, c.selection), c.back) << c.node.text << " " << int(c.selection);
    }
}

TEST(SidebarRulesTest, ChatRowsUnderTheirHeadersWithShowMoreOnlyWhenNothingIsTyped) {
    SidebarChatsModel chats;
    const auto now = std::chrono::system_clock::now();
    // Both chats carry the same time that is passed as the present below, so they fall under
    // "Today" whatever the hour. One title has blanks around it, the other is nothing but blanks.
    chats.setEntries({{"a", "  Trip to Café ", now}, {"b", "   ", now}});
    chats.setCanLoadMore(true);
    // Days are counted in a fixed zone, so the group does not depend on the computer's own.
    const auto utc = Text::TimeZone::utc();
    EXPECT_EQ(sidebarChatRows(chats, "", now, utc),
              (std::vector{SidebarNode::chatGroup("Today"), SidebarNode::chat("a"), SidebarNode::chat("b"),
                           SidebarNode::loadMore()}));
    // A single blank filters nothing out, yet it counts as typed text, so the load-more row goes.
    EXPECT_EQ(sidebarChatRows(chats, " ", now, utc),
              (std::vector{SidebarNode::chatGroup("Today"), SidebarNode::chat("a"), SidebarNode::chat("b")}));
    // The search passes over case and accents: "cafe" finds "Café". The group's header stays as
    // long as one of its chats does.
    EXPECT_EQ(sidebarChatRows(chats, "cafe", now, utc),
              (std::vector{SidebarNode::chatGroup("Today"), SidebarNode::chat("a")}));
    // "New chat" is only what is shown for a blank title and is not searched. With no match left,
    // the header goes too.
    EXPECT_EQ(sidebarChatRows(chats, "New chat", now, utc), std::vector<SidebarNode>{});
    EXPECT_EQ(sidebarChatTitle(chats, "a"), "Trip to Café");
    EXPECT_EQ(sidebarChatTitle(chats, "b"), "New chat");
    // An ID that is not in the model gets the same words as a blank title.
    EXPECT_EQ(sidebarChatTitle(chats, "gone"), "New chat");

    const auto rows = sidebarRows({});
    // The size is asserted first, because the indexes below would read past the end of a shorter
    // list.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[5], SidebarNode::section("This Computer"));
    EXPECT_EQ(rows[6], SidebarNode::ofItem(SidebarItem::upload));
    EXPECT_EQ(rows[9], SidebarNode::section("Chats"));
}

} // namespace
