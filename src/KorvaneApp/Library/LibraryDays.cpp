/*
 * Groups shared photos by calendar day under zero-padded text keys and turns the groups into
 * headings, detail lines and grid rows. groupPhotosByDay makes the groups, gridRows flattens them
 * with the number of columns it is given, and dayLabel goes the other way, from a scroll position
 * back to a day. No function keeps state between calls: the present time, the zone and the locale
 * all come in as arguments. The text keys carry the order of the days, so their format and the
 * final sort depend on each other.
 */
#include "KorvaneApp/Library/LibraryDays.h"

#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>

namespace korvane {

namespace {

// Indexed by the enum's numeric value in both directions, so the order must stay that of
// LibraryTileSize.
constexpr std::array<std::string_view, 3> tileSizeRawValues{"small", "medium", "large"};
constexpr std::string_view unknownKey = "unknown";

// The sign stays outside the padding, so -5 at width 4 becomes "-0005"; a number already wider
// than the width is left whole.
std::string padded(std::int64_t value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return (value < 0 ? "-" : "") + digits;
}

// The fixed widths make text order agree with date order for four-digit years: "2024-09-30" sorts
// before "2024-10-01", which "2024-9-30" would not.
std::string keyOf(std::int64_t year, std::int64_t month, std::int64_t day) {
    return padded(year, 4) + "-" + padded(month, 2) + "-" + padded(day, 2);
}

// The calendar day before a civil date.
std::string keyOfDayBefore(std::int64_t year, std::int64_t month, std::int64_t day) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(static_cast<int>(year)),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // Subtracting on the day count rather than on the day field carries over months and leap
    // years: 2024-03-01 gives 2024-02-29.
    const year_month_day before{sys_days(date) - days(1)};
    return keyOf(static_cast<int>(before.year()), static_cast<unsigned>(before.month()),
                 static_cast<unsigned>(before.day()));
}

std::optional<Instant> instantOf(double seconds) {
    // The instants hold nanoseconds since 1970 in 64 bits: past about the year 2255 a capture
    // time is as unknown as a missing one.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9e9) {
        return std::nullopt;
    }
    // The range test has to come before this cast, since converting a double too large for the
    // 64-bit count is undefined; 9e9 seconds are 9e18 nanoseconds, just below the limit of about
    // 9.22e18.
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds)));
}

} // namespace

std::string_view rawValue(LibraryTileSize size) noexcept {
    return tileSizeRawValues[static_cast<std::size_t>(size)];
}

// The match is exact, case included; any other text gives none and leaves the default to the
// caller.
std::optional<LibraryTileSize> libraryTileSizeFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < tileSizeRawValues.size(); ++i) {
        if (tileSizeRawValues[i] == text) {
            return static_cast<LibraryTileSize>(i);
        }
    }
    return std::nullopt;
}

double tileWidth(LibraryTileSize size) noexcept {
    switch (size) {
    case LibraryTileSize::small:
        return 120;
    case LibraryTileSize::medium:
        return 165;
    case LibraryTileSize::large:
        return 240;
    }
    // Reached only by a value outside the enumerators, which is treated as medium.
    return 165;
}

std::string dayKey(Instant date, const Text::TimeZone& zone) {
    const auto fields = zone.gregorianFields(date);
    if (!fields) {
        return std::string(unknownKey);
    }
    return keyOf(fields->year, fields->month, fields->day);
}

bool samePhotos(const std::vector<SharedPhoto>& a, const std::vector<SharedPhoto>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SharedPhoto& x, const SharedPhoto& y) {
        // The pointer test comes first, so a photo shared by both lists is not compared field by
        // field; it also makes two nulls equal, while a null and a photo differ without being
        // dereferenced.
        return x == y || (x && y && *x == *y);
    });
}

std::vector<PhotoDateGroup> groupPhotosByDay(std::vector<SharedPhoto> photos, Instant now,
                                             const Text::TimeZone& zone, const Text::Locale& locale) {
    struct Group {
        std::optional<Instant> date;
        std::vector<SharedPhoto> photos;
    };
    // Map nodes do not move when others are inserted, so the `last` pointer below stays valid
    // while new days are added.
    std::map<std::string, Group> groups;
    // A library comes newest first, so a photo's day is mostly the one before it: the day's
    // key is written only when the calendar day changes.
    Group* last = nullptr;
    std::optional<std::array<int, 3>> lastDay;
    for (SharedPhoto& photo : photos) {
        std::optional<Instant> date = photo->capturedAt ? instantOf(*photo->capturedAt) : std::nullopt;
        const auto fields = date ? zone.gregorianFields(*date) : std::nullopt;
        const auto day =
            fields ? std::optional(std::array{fields->year, fields->month, fields->day}) : std::nullopt;
        // The null test matters for the first photo: when it is undated, `day` equals the still
        // empty `lastDay`, and without the test `last` would be used before it points anywhere.
        if (!last || day != lastDay) {
            const std::string key = day ? keyOf((*day)[0], (*day)[1], (*day)[2]) : std::string(unknownKey);
            // A day that comes up again after another one finds its earlier group, so photos out
            // of order still end up under a single heading.
            auto [found, fresh] = groups.try_emplace(key);
            if (fresh) {
                // The first photo's time stands for the whole group, and only the heading is made
                // from it. A time the zone could not split into fields is dropped, as its group is
                // the unknown one.
                found->second.date = key == unknownKey ? std::nullopt : date;
            }
            last = &found->second;
            lastDay = day;
        }
        last->photos.push_back(std::move(photo));
    }

    const auto today = zone.gregorianFields(now);
    const std::string todayKey = today ? keyOf(today->year, today->month, today->day) : "";
    // The day before in the calendar (not 24 hours before), so a clock change never skips it.
    const std::string yesterdayKey = today ? keyOfDayBefore(today->year, today->month, today->day) : "";

    std::vector<PhotoDateGroup> out;
    for (auto& [key, group] : groups) {
        std::string label;
        if (key == unknownKey || !group.date) {
            label = "Unknown date";
        } else if (key == todayKey) {
            label = "Today";
        } else if (key == yesterdayKey) {
            label = "Yesterday";
        } else {
            const auto fields = zone.gregorianFields(*group.date);
            // The heading names the year only when it differs from today's or cannot be compared:
            // seen in 2024, a day of 2023 gets its year and a day in March 2024 does not.
            const bool otherYear = !fields || !today || fields->year != today->year;
            label = zone.formatted(*group.date, locale, otherYear ? "EEEEMMMMdy" : "EEEEMMMMd").value_or(key);
        }
        out.push_back({key, std::move(label), std::move(group.photos)});
    }
    // Newest day first; the keys sort as their days do, and "unknown" goes last.
    std::stable_sort(out.begin(), out.end(), [](const PhotoDateGroup& a, const PhotoDateGroup& b) {
        const bool aUnknown = a.date == unknownKey, bUnknown = b.date == unknownKey;
        // Text order alone would put "unknown" first in a descending sort, because letters come
        // after digits, so it is ranked separately before the dates are compared.
        if (aUnknown != bUnknown) {
            return bUnknown;
        }
        return a.date > b.date;
    });
    return out;
}

std::string dayDetail(const Text::Locale& locale, const std::vector<SharedPhoto>& photos) {
    std::vector<std::pair<std::string, int>> places; // in first-seen order
    for (const SharedPhoto& photo : photos) {
        if (auto place = photo->place()) {
            const auto found =
                std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == *place; });
            if (found == places.end()) {
                places.emplace_back(std::move(*place), 1);
            } else {
                ++found->second;
            }
        }
    }
    // The count covers the photos without a place too, so three photos of which only one has the
    // place Paris still read "Paris" with 3.
    const std::string count =
        DisplayFormat::formatPhotoCount(static_cast<std::int64_t>(photos.size()), locale);
    if (places.empty()) {
        return count;
    }
    // max_element returns the first of equal maxima, and `places` is in first-seen order; together
    // they settle a tie.
    const auto top = std::max_element(places.begin(), places.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    return top->first + " \u00B7 " + count;
}

std::string footerText(const Text::Locale& locale, const LibraryFooter& footer) {
    switch (footer.kind) {
    case LibraryFooter::Kind::allLoaded:
        return "All " + DisplayFormat::formatPhotoCount(footer.total, locale) + " loaded";
    case LibraryFooter::Kind::loadingMore:
        return "Loading more photos\u2026";
    case LibraryFooter::Kind::loadMoreFailed:
        return "Couldn't load more photos.";
    case LibraryFooter::Kind::scrollForMore:
        break;
    }
    return "Scroll to load more";
}

std::vector<LibraryGridRow> gridRows(const std::vector<PhotoDateGroup>& groups, int columnCount) {
    // At least one column, as a step of zero would keep the loop below from ever advancing.
    const std::size_t columns = static_cast<std::size_t>(std::max(columnCount, 1));
    std::vector<LibraryGridRow> rows;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            rows.push_back(LibraryGridRow::gap());
        }
        rows.push_back(LibraryGridRow::header(groups[g].label));
        const auto& photos = groups[g].photos;
        for (std::size_t start = 0; start < photos.size(); start += columns) {
            // The last row of a day may be short, because days never share a row. With 3 columns,
            // days of 7 and 2 photos give a header, rows of 3, 3 and 1, a gap, a header and a row
            // of 2.
            const std::size_t end = std::min(start + columns, photos.size());
            rows.push_back(LibraryGridRow::row({photos.begin() + static_cast<std::ptrdiff_t>(start),
                                                photos.begin() + static_cast<std::ptrdiff_t>(end)}));
        }
    }
    return rows;
}

int columnCount(LibraryTileSize size, double width, double spacing) {
    // Written as a negation so that a NaN width is caught along with zero and negative ones.
    if (!(width > 0)) {
        return 2;
    }
    // n tiles have n - 1 gaps between them, so one more spacing is added to the width before
    // dividing. The result is rounded to the nearest, not down: width 1000 with spacing 10 and
    // medium tiles is 1010 / 175 = 5.77, hence 6 columns, each a little narrower than 165.
    const double n = std::round((width + spacing) / (spacing + tileWidth(size)));
    if (!std::isfinite(n) || n < 2) {
        return 2;
    }
    return n > 10000 ? 10000 : static_cast<int>(n);
}

std::optional<std::string> dayLabel(const LibraryRowGeometry& geometry, double position) {
    const auto& days = geometry.days;
    if (days.empty() || position < days.front().headingTop) {
        return std::nullopt;
    }
    // The days must be in order from top to bottom: going up from the last one, the first whose
    // gap starts at or above the position decides. With gap, heading and photos at 500, 520 and
    // 560, position 510 still belongs to the day before, 530 gives none and 600 gives this day.
    for (std::size_t i = days.size(); i-- > 0;) {
        if (days[i].gapTop > position) {
            continue;
        }
        if (position < days[i].headingTop) {
            return i == 0 ? std::nullopt : std::optional(days[i - 1].label);
        }
        if (position < days[i].photosTop) {
            return std::nullopt; // the heading itself is there
        }
        return days[i].label;
    }
    return std::nullopt;
}

} // namespace korvane
