/*
 * Checks how sidebar chats are sorted under day headings, filtered by a search text and announced
 * to observers. The current time and the time zone are passed into `groups`, so the headings can
 * be tested at fixed moments around midnight. Grouping and filtering happen in the same call, and
 * headings without a matching entry do not appear.
 */
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "Observation/ObservationTracking.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

using Entry = SidebarChatsModel::Entry;

// Wall-clock times in Berlin, whose days are not UTC days.
SidebarChatsModel::Date berlin(int y, unsigned m, unsigned d, int hour, int minute) {
    // Central European Time in winter: UTC+1.
    return sys_days(year(y) / month(m) / day(d)) + hours(hour) + minutes(minute) - 1h;
}

// Reduces groups to titles and entry ids, in their given order, so that one comparison covers
// both.
std::vector<std::pair<std::string, std::vector<std::string>>>
titles(const std::vector<SidebarChatsModel::Group>& groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& group : groups) {
        std::vector<std::string> ids;
        for (const auto& entry : group.entries) {
            ids.push_back(entry.id);
        }
        out.emplace_back(group.title, ids);
    }
    return out;
}

TEST(SidebarChatsModelTest, EntriesFallUnderTheirCalendarDayHeadings) {
    const auto zone = *Text::TimeZone::named("Europe/Berlin");
    struct Case {
        const char* name;
        SidebarChatsModel::Date updated;
        SidebarChatsModel::Date now;
        std::string heading;
    };
    // Calendar days in the given zone count, not hours. 23:59 and 00:01 are two minutes apart yet
    // read "Yesterday"; in UTC both fall on 19 January and would read "Today". From 20 January,
    // the 13th is 7 days back, the 12th is 8, 21 December is 30, and 20 December at 31 moves to a
    // month heading. A future date reads "Today".
    const auto now = berlin(2026, 1, 20, 12, 0);
    const std::vector<Case> cases = {
        {"23:59 yesterday seen at 00:01", berlin(2026, 1, 19, 23, 59), berlin(2026, 1, 20, 0, 1),
         "Yesterday"},
        {"00:01 today seen at 23:59", berlin(2026, 1, 20, 0, 1), berlin(2026, 1, 20, 23, 59), "Today"},
        {"tomorrow", berlin(2026, 1, 21, 9, 0), now, "Today"},
        {"2 days", berlin(2026, 1, 18, 9, 0), now, "Previous 7 Days"},
        {"7 days", berlin(2026, 1, 13, 9, 0), now, "Previous 7 Days"},
        {"8 days", berlin(2026, 1, 12, 9, 0), now, "Previous 30 Days"},
        {"30 days", berlin(2025, 12, 21, 9, 0), now, "Previous 30 Days"},
        {"31 days", berlin(2025, 12, 20, 12, 0), now, "December 2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidebarChatsModel model;
        model.setEntries({{"a", "Chat", c.updated}});
        const auto groups = model.groups("", c.now, zone);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].title, c.heading);
    }
}

TEST(SidebarChatsModelTest, GroupsFollowTheirFirstEntriesAndTheSearchIgnoresCaseAndDiacritics) {
    const auto zone = *Text::TimeZone::named("Europe/Berlin");
    const auto now = berlin(2026, 3, 20, 12, 0);
    SidebarChatsModel model;
    EXPECT_TRUE(model.groups("anything", now, zone).empty());
    // "old" stands between entries of today, yet they share one heading, placed by its first
    // entry. 5 February is 43 days back, hence the month. The untitled "t2" appears only while the
    // search is blank.
    model.setEntries({
        {"t1", "Mon Café", now - 1h},
        {"old", "Trip plans", berlin(2026, 2, 5, 12, 0)},
        {"t2", "", now - 2h},
        {"t3", "cafe crawl", now - 3h},
    });
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(titles(model.groups("", now, zone)),
              (Groups{{"Today", {"t1", "t2", "t3"}}, {"February 2026", {"old"}}}));
    EXPECT_EQ(titles(model.groups(" \t\n ", now, zone)),
              (Groups{{"Today", {"t1", "t2", "t3"}}, {"February 2026", {"old"}}}));
    // The search text is trimmed, then case and accents are ignored on both sides, so "CAFE" finds
    // "Café" and "café" finds "cafe".
    EXPECT_EQ(titles(model.groups("  CAFE\n", now, zone)), (Groups{{"Today", {"t1", "t3"}}}));
    EXPECT_EQ(titles(model.groups("café", now, zone)), (Groups{{"Today", {"t1", "t3"}}}));
    EXPECT_TRUE(model.groups("zzz", now, zone).empty());
}

TEST(SidebarChatsModelTest, AnEqualListTellsNobodyAndAChangedTitleDoes) {
    SidebarChatsModel model;
    const auto when = sys_days(year(2026) / 1 / 1);
    model.setEntries({{"a", "One", when}});
    int told = 0;
    // Reading the entries inside the first function is what registers the observer; the second
    // counts each notice.
    auto track = [&] { withObservationTracking([&] { (void)model.entries(); }, [&] { ++told; }); };
    track();
    // A new list with equal contents must not use up the observer, which still has to report the
    // next change.
    model.setEntries({{"a", "One", when}});
    EXPECT_EQ(told, 0);
    model.setEntries({{"a", "One!", when}});
    EXPECT_EQ(told, 1);
}

} // namespace
