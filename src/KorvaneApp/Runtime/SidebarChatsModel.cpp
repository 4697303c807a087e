/*
 * Filters the chat entries by title and sorts them under dated headings. For each entry, groups()
 * turns its update time into an age in calendar days, picks a heading from that age and appends
 * the entry to the group with that heading. Nothing is cached: each call reads the current entries
 * and builds the groups anew.
 */
#include "KorvaneApp/Runtime/SidebarChatsModel.h"

#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Locale.h"
#include "Text/Text.h"
#include "Text/TimeZone.h"

#include <algorithm>

namespace korvane {

namespace {

// Whole calendar days from the day of `from` to the day of `to`; 0 when the calendar cannot say.
long calendarDays(SidebarChatsModel::Date from, SidebarChatsModel::Date to, const Text::TimeZone& calendar) {
    // Both times are cut to the start of their day, so 23:50 to 00:10 the next night counts as 1
    // day, not 0.
    const auto start = calendar.startOfDay(from);
    const auto end = calendar.startOfDay(to);
    if (!start || !end) {
        return 0;
    }
    const auto a = calendar.gregorianFields(*start);
    const auto b = calendar.gregorianFields(*end);
    if (!a || !b) {
        return 0;
    }
    using namespace std::chrono;
    // Subtracting dates rather than instants keeps a day of 23 or 25 hours, at a clock change,
    // counted as one.
    const sys_days dayA =
        year(a->year) / month(static_cast<unsigned>(a->month)) / day(static_cast<unsigned>(a->day));
    const sys_days dayB =
        year(b->year) / month(static_cast<unsigned>(b->month)) / day(static_cast<unsigned>(b->day));
    return static_cast<long>((dayB - dayA).count());
}

} // namespace

std::vector<SidebarChatsModel::Group> SidebarChatsModel::groups(std::string_view search, Date now,
                                                                const Text::TimeZone& calendar) const {
    const std::string_view needle = trimWhiteSpaceAndNewlines(search);
    // The month headings follow the user's settings as they are now.
    const Text::Locale locale = Text::Locale::current();
    const Text::TimeZone zone = Text::TimeZone::current();
    std::vector<Group> out;
    for (const Entry& entry : entries_.get()) {
        if (!needle.empty() && !Text::containsIgnoringCaseAndDiacritics(entry.title, needle)) {
            continue;
        }
        const long days = calendarDays(entry.updatedAt, now, calendar);
        std::string title;
        // Also takes in negative counts, from an entry dated later than now, and the 0 returned
        // when the calendar gives no answer.
        if (days < 1) {
            title = "Today";
        } else if (days == 1) {
            title = "Yesterday";
        } else if (days <= 7) {
            title = "Previous 7 Days";
        } else if (days <= 30) {
            title = "Previous 30 Days";
        } else {
            title = zone.monthAndYear(entry.updatedAt, locale).value_or("");
        }
        // The search covers every group, not just the last, so entries that share a heading are
        // merged even when they are not adjacent.
        auto group = std::find_if(out.begin(), out.end(), [&](const Group& g) { return g.title == title; });
        if (group == out.end()) {
            out.push_back({std::move(title), {entry}});
        } else {
            group->entries.push_back(entry);
        }
    }
    return out;
}

} // namespace korvane
