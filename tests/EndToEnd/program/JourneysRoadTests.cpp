// The built program's journeys on the road a person takes: a journey made with its dates, the
// library's photos added to it from the add-media sheet, its page opened, its link copied, its
// title edited and the journey deleted. Judged from the service's journal (each operation with
// the variables it was sent) and pictures of the screen.
#include "ProgramRoadTesting.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using namespace korvane::endtoend;

// The program runs in UTC here: its "today" is the UTC day.
std::string utcToday() {
    const std::chrono::year_month_day day{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()),
                  unsigned(day.day()));
    return text;
}

struct JourneysRoad : ProgramRoad {
    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The library holds a few photos before the journey is made.
        serve({.seeded = true});
    }

    std::vector<LocalServiceEntry> sent(const std::string& operation) const {
        std::vector<LocalServiceEntry> found;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.operation == operation) {
                found.push_back(entry);
            }
        }
        return found;
    }

    bool waitForOperation(const std::string& operation, std::chrono::milliseconds limit = 20s) {
        return service->waitFor([&](const auto&) { return !sent(operation).empty(); }, limit);
    }

    std::size_t requestsFor(const std::string& path) const {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            count += entry.path == path;
        }
        return count;
    }

    // The keyboard's way through a page depends on what the page holds: a key pressed before its
    // loads answered finds other buttons. Each load is asked after the one before it was seen.
    void waitForPageLoads(std::size_t times) {
        for (const char* operation : {"JourneyDetailQuery", "DesktopJourneyHero", "JourneyMedia"}) {
            EXPECT_TRUE(service->waitFor([&](const auto&) { return sent(operation).size() >= times; }, 20s))
                << operation << " " << times;
        }
    }

    void sheetShot(const std::string& name, const std::string& title) {
        QImage shot;
        QImage previous;
        EXPECT_TRUE(waitUntil(
            [&] {
                previous = shot;
                std::string id;
                for (const auto& [window, named] : shownWindows()) {
                    if (named.starts_with(title)) {
                        id = window;
                    }
                }
                shot = id.empty() ? QImage() : screenshot(name, id);
                return !shot.isNull() && shot == previous;
            },
            20s))
            << name << " never settled";
    }

    // A sheet is kept on its own: the screen's picture shows it blank without a window manager.
    void shot(const std::string& name, bool sheet = false) { settledScreenshot(name, sheet); }
};

struct JourneysRoadIn : JourneysRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(JourneysRoadIn, AJourneyIsMadeFilledSharedRenamedAndDeleted) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+3", "Journeys"));
    shot("journeys-list-" + appearance);
    // Tab reads the window from the top: the sidebar's toggle, "New Chat", the search, then
    // "New Journey".
    for (int stop = 0; stop < 4; ++stop) {
        press("Tab");
    }
    press("space");
    ASSERT_TRUE(waitForTitle("New Journey")) << ::testing::PrintToString(windowTitles());
    focus("New Journey");
    EXPECT_TRUE(session.type("Trip"));
    press("Tab"); // the description
    press("Tab"); // secret
    press("Tab"); // the dates' box
    press("space");
    // Switched on, both days start at today.
    shot("journeys-form-" + appearance, true);
    press("Return");
    ASSERT_TRUE(waitForOperation("CreateJourney")) << log();
    const std::string made = sent("CreateJourney").front().variables.value_or("");
    const std::string today = utcToday();
    EXPECT_NE(made.find("\"name\":\"Trip\""), std::string::npos) << made;
    EXPECT_NE(made.find("\"dateFrom\":\"" + today + "\""), std::string::npos) << made;
    EXPECT_NE(made.find("\"dateTo\":\"" + today + "\""), std::string::npos) << made;
    ASSERT_TRUE(waitForWindowCount(1));
    // The new journey's page opens in its place.
    ASSERT_TRUE(waitForTitle("Trip")) << ::testing::PrintToString(windowTitles());
    waitForPageLoads(1);
    EXPECT_TRUE(waitForOperation("JourneyCreations"));
    shot("journeys-page-empty-" + appearance);
    // Tab reads the window from the top: the sidebar's toggle, "New Chat", then the toolbar's
    // buttons "Journeys" (the way back), "Ask Tobrin", "Share", "Add Photos or Videos", "More";
    // then the sidebar and the page.
    focus("Trip");
    for (int stop = 0; stop < 6; ++stop) {
        press("Tab");
    }
    // Once the page has settled (a press before it has may find the buttons not yet wired).
    shot("journeys-page-empty-toolbar-" + appearance);
    press("space");
    ASSERT_TRUE(waitForTitle("Add to Journey")) << ::testing::PrintToString(windowTitles());
    focus("Add to Journey");
    // Its tiles are in place once their pictures were asked for.
    EXPECT_TRUE(service->waitFor(
        [&](const auto&) {
            for (const char* path :
                 {"/media/photos/1/thumbnail", "/media/photos/2/thumbnail", "/media/photos/3/thumbnail"}) {
                if (requestsFor(path) == 0) {
                    return false;
                }
            }
            return true;
        },
        20s));
    sheetShot("journeys-add-media-empty-" + appearance, "Add to Journey");
    // The sheet opens on "Cancel"; the three photos follow it, each picked with Space.
    for (int i = 0; i < 3; ++i) {
        press("Tab");
        press("space");
    }
    sheetShot("journeys-add-media-" + appearance, "Add to Journey");
    // Past the last photo, Return presses the sheet's default button, "Add".
    press("Tab");
    press("Return");
    ASSERT_TRUE(waitForOperation("AddImagesToJourneyMutation")) << log();
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    const std::string added = sent("AddImagesToJourneyMutation").front().variables.value_or("");
    EXPECT_NE(added.find("\"imageIds\":[1,2,3]"), std::string::npos) << added;
    waitForPageLoads(2);
    focus("Trip");
    shot("journeys-page-filled-" + appearance);

    // Focus is back on "Add Photos or Videos": "Share" before it, whose menu's first item is
    // "Copy Link".
    press("shift+Tab");
    press("space");
    shot("journeys-share-menu-" + appearance);
    press("Down");
    press("Return");
    shot("journeys-link-copied-" + appearance);

    // "More" two on, whose menu holds "Copy Link", then "Edit…" past its separator: the form
    // holds the name, typed over.
    focus("Trip");
    press("Tab");
    press("Tab");
    press("space");
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Edit Journey")) << ::testing::PrintToString(windowTitles());
    focus("Edit Journey");
    press("ctrl+a");
    EXPECT_TRUE(session.type("Coast"));
    sheetShot("journeys-edit-" + appearance, "Edit Journey");
    press("Return");
    ASSERT_TRUE(waitForOperation("UpdateJourney")) << log();
    const std::string updated = sent("UpdateJourney").front().variables.value_or("");
    EXPECT_NE(updated.find("\"name\":\"Coast\""), std::string::npos) << updated;
    ASSERT_TRUE(waitForTitle("Coast")) << ::testing::PrintToString(windowTitles());
    waitForPageLoads(3);
    shot("journeys-page-renamed-" + appearance);

    // Back to the list three ways, the journey opened again from its card after each: the
    // toolbar's "Journeys" (four before "More", which holds the keyboard since the form closed),
    // Alt+Left, and a click on the "Journeys" row of the sidebar, which is the selected one.
    struct Way {
        const char* name;
        std::function<void()> back;
    };
    const Way ways[] = {
        {"button",
         [&] {
             for (int i = 0; i < 4; ++i) {
                 press("shift+Tab");
             }
             press("space");
         }},
        {"alt-left", [&] { press("alt+Left"); }},
        {"sidebar-row", [&] { EXPECT_TRUE(session.click("Coast", 100, 166)); }},
    };
    std::size_t loads = 3;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        focus("Coast");
        way.back();
        ASSERT_TRUE(waitForTitle("Journeys")) << ::testing::PrintToString(windowTitles());
        shot(std::string("journeys-back-") + way.name + "-" + appearance);
        // The list's one card, where the list begins.
        focus("Journeys");
        ASSERT_TRUE(session.click("Journeys", 420, 200));
        ASSERT_TRUE(waitForTitle("Coast")) << ::testing::PrintToString(windowTitles());
        waitForPageLoads(++loads);
    }

    // "Delete…" last in "More", confirmed in its alert. A journey opened from its card gives the
    // keyboard to the page, which is no stop, so Tab starts at the window's top: the sidebar's
    // toggle, "New Chat", then the toolbar's "Journeys", "Ask Tobrin", "Share", "Add Photos or
    // Videos" and "More".
    focus("Coast");
    for (int i = 0; i < 7; ++i) {
        press("Tab");
    }
    press("space");
    press("Down");
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    // The alert is the application's own window, titled "Korvane".
    focus("Korvane");
    sheetShot("journeys-delete-alert-" + appearance, "Korvane");
    // A destructive button is never the default: "Cancel" holds the keyboard, "Delete" is before it.
    press("shift+Tab");
    press("space");
    ASSERT_TRUE(waitForOperation("DeleteJourney")) << log();
    ASSERT_TRUE(waitForTitle("Journeys")) << ::testing::PrintToString(windowTitles());
    shot("journeys-after-delete-" + appearance);
    // Every change named the one journey made, and it was deleted once.
    const std::string deleted = sent("DeleteJourney").front().variables.value_or("");
    const auto at = deleted.find("\"id\":");
    ASSERT_NE(at, std::string::npos) << deleted;
    const std::string id = deleted.substr(at + 5, deleted.find_first_not_of("0123456789", at + 5) - at - 5);
    ASSERT_FALSE(id.empty()) << deleted;
    EXPECT_NE(added.find("\"journeyId\":" + id + "}"), std::string::npos) << added;
    EXPECT_NE(updated.find(":" + id), std::string::npos) << updated;
    EXPECT_EQ(sent("DeleteJourney").size(), 1u);
    EXPECT_EQ(sent("CreateJourney").size(), 1u);
}

// Photos picked in the library with no journey yet: the add-to-journey sheet makes one (its
// "New Journey…", the form over it), picks it and adds the photos; the journey's page then shows
// them by the time they were taken, whatever order the service lists them in.
TEST_P(JourneysRoadIn, ANewJourneyMadeInTheAddSheetShowsItsPhotosByTimeTaken) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+2", "Library"));
    ASSERT_TRUE(service->waitFor(
        [&](const auto&) {
            return requestsFor("/media/photos/1/thumbnail") > 0 &&
                   requestsFor("/media/photos/2/thumbnail") > 0 &&
                   requestsFor("/media/photos/3/thumbnail") > 0;
        },
        20s))
        << log();
    // All three, the first tile and the two after it.
    ASSERT_TRUE(session.click("Library", 367, 218));
    press("shift+Right");
    press("shift+Right");
    // Open, Ask Tobrin, then Add to Journey….
    ASSERT_NO_FATAL_FAILURE(chooseFromContextMenu(3));
    ASSERT_TRUE(waitForTitle("Add 3 Photos")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForOperation("JourneysQuery")) << log();
    settleJournal();
    sheetShot("korvane-add-to-journey-none-" + appearance, "Add 3 Photos");

    // "New Journey…" at the sheet's bottom left: the form over the sheet, named and made.
    ASSERT_TRUE(session.click("Add 3 Photos", 67, 440));
    ASSERT_TRUE(waitForTitle("New Journey")) << ::testing::PrintToString(windowTitles());
    focus("New Journey");
    EXPECT_TRUE(session.type("Summer"));
    press("Return");
    ASSERT_TRUE(waitForOperation("CreateJourney")) << log();
    EXPECT_NE(sent("CreateJourney").front().variables.value_or("").find("\"name\":\"Summer\""),
              std::string::npos);
    // Listed in the sheet and picked: Return adds the photos to it.
    ASSERT_TRUE(service->waitFor([&](const auto&) { return sent("JourneysQuery").size() >= 2; }, 20s))
        << log();
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    sheetShot("korvane-add-to-journey-made-" + appearance, "Add 3 Photos");
    focus("Add 3 Photos");
    press("Return");
    ASSERT_TRUE(waitForOperation("AddImagesToJourneyMutation")) << log();
    std::set<std::int64_t> addedIds;
    const korvane::JSONValue added = asked("AddImagesToJourneyMutation").front();
    if (const auto* ids = added["imageIds"]; ids && ids->arrayValue()) {
        for (const korvane::JSONValue& id : *ids->arrayValue()) {
            addedIds.insert(id.intValue().value_or(0));
        }
    }
    EXPECT_EQ(addedIds, (std::set<std::int64_t>{1, 2, 3}));
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());

    // The journey's page: the service lists the photos as they were added, the grid's order
    // (DSCF0413 of 14 September in the evening, DSCF0412 of its morning, IMG_2201 of 2 June);
    // the page shows June's first.
    focus("Library");
    press("ctrl+3");
    ASSERT_TRUE(waitForTitle("Journeys")) << ::testing::PrintToString(windowTitles());
    focus("Journeys");
    ASSERT_TRUE(waitUntil(
        [&] {
            EXPECT_TRUE(session.click("Journeys", 420, 200));
            return waitForTitle("Summer", 2s);
        },
        20s))
        << ::testing::PrintToString(windowTitles());
    waitForPageLoads(1);
    settleJournal();
    const QImage page = settledScreenshot("korvane-journey-by-time-taken-" + appearance)
                            .convertToFormat(QImage::Format_RGB32);
    // Each seeded photo has a colour of its own, from blue to red in the order it was seeded: the
    // middle of each tile of the grid's first row, red less blue, in reading order.
    std::vector<int> redness;
    for (const int x : {514, 681, 847}) {
        int sum = 0;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const QColor c = page.pixelColor(x + dx, 721 + dy);
                sum += c.red() - c.blue();
            }
        }
        redness.push_back(sum / 81);
    }
    ASSERT_EQ(redness.size(), 3u);
    EXPECT_GT(redness[0], 0) << "IMG_2201 of June first";
    EXPECT_LT(redness[1], redness[2]) << "then DSCF0412 of the morning, DSCF0413 of the evening";
    EXPECT_LT(redness[2], 0);
}

INSTANTIATE_TEST_SUITE_P(Appearances, JourneysRoadIn, ::testing::Values("light", "dark"));

} // namespace
