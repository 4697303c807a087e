/*
 * Checks the wording of file counts and shortened names against tables of exact strings. The count
 * table runs under en_US and one more count under de_DE, which shows that the grouping mark
 * follows the locale while the noun does not.
 */
#include "KorvaneTransfer/support/UploadTextRules.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(UploadTextRules, CountsTakeThePluralForEveryCountButOne) {
    const Text::Locale en = Text::Locale::named("en_US");
    // A given plural replaces the added "s", but a count of 1 ignores it: 1 with "people" is still
    // "1 file".
    const struct {
        std::int64_t count;
        std::optional<std::string_view> plural;
        const char* text;
    } cases[] = {
        {1, std::nullopt, "1 file"},
        {0, std::nullopt, "0 files"},
        {-1, std::nullopt, "-1 files"},
        {2, std::nullopt, "2 files"},
        {1234, std::nullopt, "1,234 files"},
        {1'000'000, std::nullopt, "1,000,000 files"},
        {1, "people", "1 file"},
        {3, "people", "3 people"},
        {0, "people", "0 people"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadText::count(c.count, "file", c.plural, en), c.text);
    }
    EXPECT_EQ(UploadText::count(1234, "file", std::nullopt, Text::Locale::named("de_DE")), "1.234 files");
}

TEST(UploadTextRules, NamesAreShortenedInTheMiddleByUTF16Units) {
    const std::string emoji = "\U0001F4F7"; // two UTF-16 units
    // The ellipsis uses one unit of the limit and the head gets the odd one left over: limit 10
    // gives 5 + 1 + 4, limit 6 gives 3 + 1 + 2. A limit of 0 still yields the ellipsis.
    const struct {
        std::string text;
        std::int64_t limit;
        std::string shortened;
    } cases[] = {
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghijk", 10, "abcde\u2026hijk"},
        {"abcdefghijklmnopqrstuvwxyz0123", 24, "abcdefghijkl\u2026tuvwxyz0123"},
        {"abc", 1, "\u2026"},
        {"abc", 2, "a\u2026"},
        {"abc", 0, "\u2026"},
        {"\u00e9t\u00e9 2024", 8, "\u00e9t\u00e9 2024"},
        // A pair cut at the head's seam, and one cut at the tail's seam.
        {"ab" + emoji + "defgh", 6, "ab\ufffd\u2026gh"},
        {"abcdef" + emoji + "g", 6, "abc\u2026\ufffdg"},
        {"a" + emoji + emoji + emoji, 4, "a\ufffd\u2026\ufffd"},
        {emoji + emoji + emoji, 5, emoji + "\u2026" + emoji},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadText::truncateMiddle(c.text, c.limit), c.shortened) << c.text << " / " << c.limit;
    }
}

} // namespace
