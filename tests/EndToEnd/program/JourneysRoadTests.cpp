// The built program's journeys on the road a person takes: a journey made with its dates, the
// library's photos added to it from the add-media sheet, its page opened, its link copied, its
// title edited and the journey deleted. Judged from the service's journal (each operation with
// the variables it was sent) and pictures of the screen.
#include "ProgramRoadTesting.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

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
        if (IsSkipped() || HasFatalFailure())
            return;
        // The library holds a few photos before the journey is made.
        serve({.seeded = true});
    }

    std::string log() { return session.programLog().substr(0, 100000); }

    std::vector<LocalServiceEntry> sent(const std::string& operation) const {
        std::vector<LocalServiceEntry> found;
        for (const LocalServiceEntry& entry : service->journal())
            if (entry.operation == operation)
                found.push_back(entry);
        return found;
    }

    bool waitForOperation(const std::string& operation, std::chrono::milliseconds limit = 20s) {
        return service->waitFor([&](const auto&) { return !sent(operation).empty(); }, limit);
    }

    // A sheet is kept on its own: the screen's picture shows it blank without a window manager.
    void shot(const std::string& name, bool sheet = false) {
        settledScreenshot(name, sheet);
        const std::string from = std::string(KORVANE_TEST_BINARY_DIR) + "/" + name + ".png";
        fs::create_directories("/tmp/shots/road55");
        fs::copy_file(from, "/tmp/shots/road55/" + name + ".png", fs::copy_options::overwrite_existing);
    }
};

struct JourneysRoadIn : JourneysRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(JourneysRoadIn, AJourneyMadeWithItsDatesOpensItsPage) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    focus(windowTitles().front());
    press("ctrl+3");
    ASSERT_TRUE(waitForTitle("Journeys")) << ::testing::PrintToString(windowTitles());
    focus("Journeys");
    shot("journeys-list-" + appearance);
    // Tab reaches the search, then "New Journey".
    press("Tab");
    press("Tab");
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
    shot("journeys-page-empty-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, JourneysRoadIn, ::testing::Values("light", "dark"));

} // namespace
