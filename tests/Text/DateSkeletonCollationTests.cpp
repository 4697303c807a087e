/*
 * Checks, with GoogleTest, date wording, collation and small string helpers against exact expected
 * results. The date tests turn Unix seconds into a clock instant, hand it with a locale and a
 * skeleton to a time zone, and compare the text; the pattern test goes the other way, from text to
 * instant. The collation tests hold sorting, comparison and byte keys to one order. Tests share
 * only constants and a helper, so they can run in any order.
 */
#include "Text/Collator.h"
#include "Text/Locale.h"
#include "Text/Text.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono;

namespace {

system_clock::time_point at(std::int64_t unixSeconds) {
    return system_clock::time_point(seconds(unixSeconds));
}

// 2024-03-09 23:30 in Berlin is still 22:30 UTC on the 9th; 00:30 on the 10th in Berlin is the 9th
// in UTC.
constexpr std::int64_t march9Evening = 1710023400; // 2024-03-09T22:30:00Z
constexpr std::int64_t march10Berlin = 1710027000; // 2024-03-09T23:30:00Z, 00:30 on the 10th in Berlin
constexpr std::int64_t january31 = 1738324800;     // 2025-01-31T12:00:00Z

// A skeleton says which fields to write and how long, not where: "dMMM" still gives "Mar 9" in
// English. Commas and the dot after a German day come from the locale as well.
TEST(DateSkeleton, WritesTheFieldsInEachLocalesOwnOrder) {
    const auto utc = Text::TimeZone::utc();
    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    const struct {
        const char* skeleton;
        std::int64_t instant;
        std::string english, german;
    } cases[] = {
        {"yMd", january31, "1/31/2025", "31.1.2025"},
        {"yMMMd", march9Evening, "Mar 9, 2024", "9. M\u00e4rz 2024"},
        {"EEEEMMMMd", march9Evening, "Saturday, March 9", "Samstag, 9. M\u00e4rz"},
        {"EEEEMMMMdy", march9Evening, "Saturday, March 9, 2024", "Samstag, 9. M\u00e4rz 2024"},
        {"dMMM", march9Evening, "Mar 9", "9. M\u00e4rz"},
        {"EEEdMMM", march9Evening, "Sat, Mar 9", "Sa., 9. M\u00e4rz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utc.formatted(at(c.instant), english, c.skeleton), c.english) << c.skeleton;
        EXPECT_EQ(utc.formatted(at(c.instant), german, c.skeleton), c.german) << c.skeleton;
    }
}

// Each range is half-open, its second number one past the last unit: in "Mar 9, 2024" the year
// runs from 7 to 11. Fields are expected in the order of the text, and separators, such as the
// character at position 4 of the Japanese row, belong to none.
TEST(DateSkeleton, TellsWhereEachFieldStandsInTheSameText) {
    using Kind = Text::DateTextField::Kind;
    const auto utc = Text::TimeZone::utc();
    const struct {
        const char* locale;
        std::string text;
        std::vector<Text::DateTextField> fields;
    } cases[] = {
        {"en_US", "Mar 9, 2024", {{Kind::month, 0, 3}, {Kind::day, 4, 5}, {Kind::year, 7, 11}}},
        // Positions count UTF-16 units: "ä" is one, though two bytes of the text.
        {"de_DE", "9. M\u00e4rz 2024", {{Kind::day, 0, 1}, {Kind::month, 3, 7}, {Kind::year, 8, 12}}},
        {"ja_JP", "2024\u5e743\u67089\u65e5", {{Kind::year, 0, 4}, {Kind::month, 5, 6}, {Kind::day, 7, 8}}},
    };
    for (const auto& c : cases) {
        const auto locale = Text::Locale::named(c.locale);
        const auto written = utc.formattedWithFields(at(march9Evening), locale, "yMMMd");
        // Ends the test when there is no result, since the lines below dereference it.
        ASSERT_TRUE(written) << c.locale;
        EXPECT_EQ(written->text, c.text) << c.locale;
        // Both calls must agree on the text, or the positions would not fit what formatted
        // returns.
        EXPECT_EQ(written->text, utc.formatted(at(march9Evening), locale, "yMMMd")) << c.locale;
        EXPECT_EQ(written->fields, c.fields) << c.locale;
    }
}

TEST(DateSkeleton, ReadsTheDayInItsOwnZone) {
    const auto berlin = Text::TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    const auto english = Text::Locale::named("en_US");
    EXPECT_EQ(berlin->formatted(at(march10Berlin), english, "yMMMd"), "Mar 10, 2024");
    EXPECT_EQ(Text::TimeZone::utc().formatted(at(march10Berlin), english, "yMMMd"), "Mar 9, 2024");
    // The month and year keep their wording.
    EXPECT_EQ(berlin->monthAndYear(at(march10Berlin), english), "March 2024");
}

TEST(DateSkeleton, WritesSpansOnceForWhatTheirEndsShare) {
    const auto utc = Text::TimeZone::utc();
    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    const std::int64_t day = 86400;
    // Three days on is March 12, so only the day is written twice. English puts thin spaces
    // (U+2009) around the en dash; the German text below has none.
    EXPECT_EQ(utc.formattedInterval(at(march9Evening), at(march9Evening + 3 * day), english, "yMMMd"),
              "Mar 9\u2009\u2013\u200912, 2024");
    EXPECT_EQ(utc.formattedInterval(at(march9Evening), at(march9Evening + 3 * day), german, "yMMMd"),
              "9.\u2013"
              "12. M\u00e4rz 2024");
    // March 9 plus 30 days is April 8, so both ends need their month and only the year is shared.
    EXPECT_EQ(utc.formattedInterval(at(march9Evening), at(march9Evening + 30 * day), english, "yMMMd"),
              "Mar 9\u2009\u2013\u2009Apr 8, 2024");
    // One day is written as that day alone.
    EXPECT_EQ(utc.formattedInterval(at(march9Evening), at(march9Evening + 60), english, "yMMMd"),
              "Mar 9, 2024");
}

// Three rows reach one instant by different routes: 22:30 GMT as it stands, 23:30 +0100 less an
// hour, and 23:30 without a zone, read as Berlin time, UTC+1 on that date. A zone in the text thus
// wins over the zone that parsed is called on.
TEST(DatePattern, ReadsTheWholeTextStrictlyWithItsZone) {
    const auto posix = Text::Locale::named("en_US_POSIX");
    const auto berlin = Text::TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    const struct {
        const char* text;
        const char* pattern;
        // Empty means the text must be refused: a day of 32 gives no instant, not one rolled over
        // into April.
        std::optional<system_clock::time_point> instant;
    } cases[] = {
        {"Sat, 09 Mar 2024 22:30:00 GMT", "EEE, dd MMM yyyy HH:mm:ss zzz", at(march9Evening)},
        {"Sat, 09 Mar 2024 23:30:00 +0100", "EEE, dd MMM yyyy HH:mm:ss Z", at(march9Evening)},
        // Without a zone in the text the fields are read in the zone asked.
        {"2024-03-09 23:30", "yyyy-MM-dd HH:mm", at(march9Evening)},
        {"Sat, 09 Mar 2024 22:30:00 GMT and more", "EEE, dd MMM yyyy HH:mm:ss zzz", std::nullopt},
        {"Sat, 32 Mar 2024 22:30:00 GMT", "EEE, dd MMM yyyy HH:mm:ss zzz", std::nullopt},
        {"", "yyyy-MM-dd HH:mm", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(berlin->parsed(c.text, posix, c.pattern), c.instant) << c.text;
    }
}

TEST(Collation, LocalizedStandardOrderIgnoresCaseAndReadsNumbers) {
    for (const char* locale : {"en_US", "de_DE"}) {
        const auto standard = Text::Collator::localizedStandard(locale);
        // "Äpfel" comes before "apple" because the accent does not count at first and the third
        // letter decides, f before p. Digits are read as one number, so 9 precedes 10 and 10
        // precedes 100.
        std::vector<std::string> names{"lens 10", "Lens 9", "apple", "Zeiss", "\u00c4pfel", "lens 100"};
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return standard.ordersBefore(a, b);
        });
        EXPECT_EQ(names,
                  (std::vector<std::string>{"\u00c4pfel", "apple", "Lens 9", "lens 10", "lens 100", "Zeiss"}))
            << locale;
        // Case is left out altogether, not kept as a last tie-break, so the result is exactly 0.
        // Accents still tell texts apart.
        EXPECT_EQ(standard.compare("ABC", "abc"), 0);
        EXPECT_NE(standard.compare("e", "\u00e9"), 0);
    }
    // The plain collator still compares digits one by one.
    EXPECT_LT(Text::Collator::forLocale("en_US").compare("lens 10", "lens 9"), 0);
}

// Sort keys compared as bytes order every pair of texts as the collator compares them: case,
// accents, digits, a long text, equal ones and text that is no valid UTF-8 alike.
TEST(Collation, SortKeysOrderAsTheCollatorCompares) {
    // The composed and the decomposed "ä" differ in bytes but are canonically equal. The last text
    // passes its length, 10, because a plain literal would end at the NUL after three characters.
    const std::vector<std::string> texts{"",
                                         "a",
                                         "A",
                                         "\u00e4",
                                         "a\u0308",
                                         "IMG_10.jpg",
                                         "IMG_9.jpg",
                                         "img_9.JPG",
                                         "\u00c4pfel",
                                         "Zeiss",
                                         "\xff\xfe",
                                         "\xc3",
                                         "x\xc3y",
                                         "\u65e5\u672c",
                                         std::string(300, 'q') + "\u00e9",
                                         std::string("nul\0inside", 10)};
    for (const auto& collator : {Text::Collator::forLocale("en_US"), Text::Collator::forLocale("sv"),
                                 Text::Collator::localizedStandard("de_DE")}) {
        for (const auto& a : texts) {
            for (const auto& b : texts) {
                const int keyed = collator.sortKey(a).compare(collator.sortKey(b));
                // std::string promises only the sign of its result, so it is reduced to -1, 0 or
                // 1. The equality check also requires compare to return just these three values.
                EXPECT_EQ(keyed < 0   ? -1
                          : keyed > 0 ? 1
                                      : 0,
                          collator.compare(a, b))
                    << "\"" << a << "\" and \"" << b << "\"";
            }
        }
        // Put one after another into one buffer, each key is the one made alone.
        std::string keys = "before";
        // Starting from a buffer with content shows that appendSortKey adds at the end and leaves
        // what is already there.
        std::string expected = "before";
        for (const auto& text : texts) {
            collator.appendSortKey(text, keys);
            expected += collator.sortKey(text);
        }
        EXPECT_EQ(keys, expected);
    }
}

TEST(Graphemes, CountsUserPerceivedCharacters) {
    EXPECT_EQ(Text::graphemeCount(""), 0u);
    EXPECT_EQ(Text::graphemeCount("abc"), 3u);
    // CR followed by LF is a single cluster, so four code points count as three.
    EXPECT_EQ(Text::graphemeCount("a\r\nb"), 3u);
    // A family joined by U+200D, a flag and a letter with a combining accent: one each.
    EXPECT_EQ(Text::graphemeCount("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1u);
    EXPECT_EQ(Text::graphemeCount("\U0001F1E9\U0001F1EA"), 1u);
    EXPECT_EQ(Text::graphemeCount("e\u0301x"), 2u);
}

} // namespace

namespace {

TEST(Joining, OnlyThePartsThatSayAnything) {
    // Separators go only between kept parts, so dropping the empty middle one leaves one
    // separator, not two.
    EXPECT_EQ(Text::joinedNonEmpty({"65 KB", "", "1200 \u00d7 800"}, " \u00b7 "),
              "65 KB \u00b7 1200 \u00d7 800");
    EXPECT_EQ(Text::joinedNonEmpty({"", ""}, ", "), "");
    EXPECT_EQ(Text::joinedNonEmpty({"", "a"}, ", "), "a");
    EXPECT_EQ(Text::joinedNonEmpty({}, ", "), "");
    EXPECT_EQ(Text::joinedNonEmpty({" ", "b"}, ","), " ,b") << "a blank part is a part";
}

TEST(Trimming, SpacesAndTabsLeaveTheLineEnds) {
    EXPECT_EQ(Text::trimmingSpacesAndTabs(" a\n"), "a\n");
    // Blanks beyond ASCII go too, here U+3000 and U+00A0, while the space between the letters
    // stays.
    EXPECT_EQ(Text::trimmingSpacesAndTabs("\u3000\ta b\u00a0"), "a b");
}

TEST(Trimming, GivenBytesOnlyAtEitherEnd) {
    struct Case {
        std::string_view text, bytes, trimmed;
    };
    // The second column is a set of bytes, whose order does not matter. Trimming stops at the
    // first byte outside it: in the second row that is the CR, so the space behind it stays. Text
    // made only of such bytes becomes empty.
    const Case cases[] = {
        {" \ta b\t ", " \t", "a b"},
        {"\r\n x\r", " \t", "\r\n x\r"},           // only the bytes asked for
        {"\u00a0x\u00a0", " \t", "\u00a0x\u00a0"}, // a no-break space is not an ASCII blank
        {" \v\fx\r\n", Text::asciiWhiteSpace, "x"},
        {" \t ", " \t", ""},
        {"", " ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::trimmingBytes(c.text, c.bytes), c.trimmed) << c.text;
    }
}

TEST(Text, NonEmptyAndHasText) {
    EXPECT_EQ(Text::nonEmpty(std::string("a")), "a");
    EXPECT_EQ(Text::nonEmpty(std::string(" ")), " ") << "blank is not empty";
    // An empty string and a missing one both come back as nullopt, which leaves callers a single
    // case to test.
    EXPECT_EQ(Text::nonEmpty(std::string()), std::nullopt);
    EXPECT_EQ(Text::nonEmpty(std::nullopt), std::nullopt);
    EXPECT_TRUE(Text::hasText(std::string(" ")));
    EXPECT_FALSE(Text::hasText(std::string()));
    EXPECT_FALSE(Text::hasText(std::nullopt));
}

} // namespace

namespace {

TEST(DateSkeleton, FixedOffsetZones) {
    // A zone by its offset alone, as a place's plan may give it: 2025-03-09T20:00:00Z is already
    // the 10th at UTC+05:30.
    const auto india = Text::TimeZone::named("GMT+05:30");
    ASSERT_TRUE(india);
    const system_clock::time_point evening{seconds(1741550400)};
    // 20:00 plus 5:30 is 01:30 on the next day, hence 10 and not 9.
    EXPECT_EQ(india->gregorianFields(evening)->day, 10);
    EXPECT_EQ(india->formatted(evening, Text::Locale::named("en_US"), "yMMMd"), "Mar 10, 2025");
    // An offset out of range gives no zone; it is neither clamped nor taken as UTC.
    EXPECT_FALSE(Text::TimeZone::named("GMT+99:00"));
}

} // namespace
