#include "Text/ByteCountText.h"
#include "Text/Collator.h"
#include "Text/NumberText.h"
#include "Text/Regex.h"
#include "testing/CommaDecimalLocale.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace korvane;

namespace {

TEST(Regex, SearchesAnywhereWithTheOptionsGiven) {
    const Text::Regex caseless("host key (?:mismatch|changed)", {.caseInsensitive = true});
    EXPECT_TRUE(caseless.search("SFTP HOST KEY CHANGED for h:22"));
    EXPECT_FALSE(caseless.search("the host key was changed"));
    const Text::Regex exact("Part \\d+ failed");
    EXPECT_TRUE(exact.search("Part 12 failed with status 503"));
    EXPECT_FALSE(exact.search("part 12 failed"));
    // Without the multi-line option the anchors hold the whole text.
    const Text::Regex anchored("^Upload interrupted$");
    EXPECT_TRUE(anchored.search("Upload interrupted"));
    EXPECT_FALSE(anchored.search("Upload interrupted by the server"));
    EXPECT_FALSE(anchored.search("Before\nUpload interrupted"));
    // Non-ASCII text is matched as characters, case folding included.
    EXPECT_TRUE(Text::Regex("caf\u00c9", {.caseInsensitive = true}).search("un caf\u00e9 noir"));
    EXPECT_TRUE(Text::Regex("a.c").search("a\u00e9c"));
    EXPECT_THROW(Text::Regex("(unclosed"), Text::Regex::PatternError);
}

TEST(Regex, OneExpressionServesManyThreads) {
    const Text::Regex regex("ECONNRESET|timed out", {.caseInsensitive = true});
    std::vector<std::thread> threads;
    std::atomic<int> found = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2'000; ++i) {
                found += regex.search("read econnreset " + std::to_string(i)) ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(found, 8'000);
}

TEST(Collator, OrdersByTheLocaleNotByBytes) {
    const Text::Collator english = Text::Collator::forLocale("en_US");
    EXPECT_TRUE(english.ordersBefore("IMG_10", "IMG_9"));     // digits one by one
    EXPECT_TRUE(english.ordersBefore("apple", "Banana"));     // letters before case
    EXPECT_TRUE(english.ordersBefore("a", "A"));              // then lower before upper
    EXPECT_TRUE(english.ordersBefore("\u00e9t\u00e9", "ez")); // accents after letters
    EXPECT_EQ(english.compare("caf\u00e9", "cafe\u0301"), 0); // canonically equal texts collate equal
    const Text::Collator swedish = Text::Collator::forLocale("sv_SE");
    EXPECT_TRUE(swedish.ordersBefore("z", "\u00e5")); // å comes after z in Swedish
    EXPECT_FALSE(english.ordersBefore("z", "\u00e5"));
    const Text::Collator process = Text::Collator::processLocale();
    EXPECT_TRUE(process.ordersBefore("IMG_10", "IMG_9"));
}

TEST(NumberText, GroupedIntegersAndFixedDecimals) {
    EXPECT_EQ(Text::groupedInteger(1234567, ","), "1,234,567");
    EXPECT_EQ(Text::groupedInteger(123, ","), "123");
    EXPECT_EQ(Text::groupedInteger(-1000, "."), "-1.000");
    EXPECT_EQ(Text::groupedInteger(1234, ""), "1234");
    EXPECT_EQ(Text::groupedInteger(std::numeric_limits<std::int64_t>::min(), ","),
              "-9,223,372,036,854,775,808");
    EXPECT_EQ(Text::fixedDecimal(9.949, 1), "9.9");
    EXPECT_EQ(Text::fixedDecimal(9.99, 1), "10.0");
    EXPECT_EQ(Text::fixedDecimal(0.25, 1), "0.2"); // ties go to even, as printf does
    EXPECT_EQ(Text::fixedDecimal(2.5, 0), "2");
    EXPECT_EQ(Text::fixedDecimal(1e20, 1), "100000000000000000000.0");
    EXPECT_EQ(Text::fixedDecimal(-1.25, 1), "-1.2");
}

// The sizes of the uploads' pages: decimal units, whole from 100 of a unit up, one decimal below
// with exact ties rounded up (where "%.1f" goes to the even neighbour), never past TB.
TEST(NumberText, ByteCountsInDecimalUnitsWithHalvesUp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {-5, "0 B"},
        {nan, "0 B"},
        {infinity, "0 B"},
        {0.5, "1 B"},
        {999, "999 B"},
        {999.4, "999 B"},
        {999.6, "1000 B"},
        {1000, "1.0 KB"},
        {1250, "1.3 KB"}, // 1.25: a tie "%.1f" would take down to 1.2
        {1350, "1.4 KB"},
        {1750, "1.8 KB"},
        {2750, "2.8 KB"},
        {12'340, "12.3 KB"},
        {99'940, "99.9 KB"},
        {99'750, "99.8 KB"},
        {99'960, "100.0 KB"},
        {100'000, "100 KB"},
        {123'456, "123 KB"},
        {999'499, "999 KB"},
        {999'500, "1.0 MB"},
        {999'999, "1.0 MB"},
        {67'953'349, "68.0 MB"}, // in steps of 1,024 the videos write it 64.8 MB
        {104'857'600, "105 MB"},
        {1'500'000'000, "1.5 GB"},
        {1e15, "1000 TB"},
        {5e15, "5000 TB"},
        {1e30, "1000000000000000000 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::decimalByteCount(c.bytes), c.text) << c.bytes;
    }
}

// Neither the process's locale nor Qt's setlocale changes the digits.
TEST(NumberText, ByteCountsIgnoreTheProcessLocale) {
    korvane::testing::CommaDecimalLocale german;
    ASSERT_TRUE(german.available()) << "could not compile the de_DE locale";
    EXPECT_EQ(Text::decimalByteCount(1250), "1.3 KB");
    EXPECT_EQ(Text::decimalByteCount(1'234'567'890), "1.2 GB");
}

} // namespace
