/*
 * Checks the formatting, path and transfer-rate helpers against fixed expectations. The two number
 * tests run with a comma-decimal locale in force, so output that followed the locale would fail
 * them. The rate test replaces the tracker's clock with a variable it moves by hand; each record()
 * reads that clock, so the time has to be set before the call.
 */
#include "KorvaneTransfer/progress/TransferRateTracker.h"
#include "KorvaneTransfer/support/UploadFormat.h"
#include "KorvaneTransfer/support/UploadPath.h"
#include "testing/CommaDecimalLocale.h"

#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

namespace {

TEST(UploadFormat, BytesInStepsOf1024) {
    korvane::testing::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.available()) << "localedef could not make a comma-decimal locale";
    // One decimal is kept below ten units and none from ten on, chosen before rounding: 10,230 /
    // 1024 is 9.99 and prints 10.0 KB, while 10,240 is exactly 10 and prints 10 KB. TB is the
    // largest unit used, so 2048 TB goes no higher.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {10'188, "9.9 KB"},
        {10'230, "10.0 KB"},
        {10'240, "10 KB"},
        {10'752, "11 KB"}, // 10.5 rounds away from zero
        {1'048'576, "1.0 MB"},
        {5'368'709'120, "5.0 GB"},
        {1'099'511'627'776LL * 2048, "2048 TB"},
        {-5, "-5 B"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(formatUploadBytes(bytes), text) << bytes;
    }
}

TEST(UploadFormat, GroupedNumbersTheEnUSWay) {
    korvane::testing::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.available()) << "localedef could not make a comma-decimal locale";
    EXPECT_EQ(formatGroupedNumber(1234567), "1,234,567");
    EXPECT_EQ(formatGroupedNumber(999), "999");
    EXPECT_EQ(formatGroupedNumber(1000), "1,000");
    EXPECT_EQ(formatGroupedNumber(0), "0");
    EXPECT_EQ(formatGroupedNumber(-1234), "-1,234");
    // The minimum has no positive counterpart in 64 bits, so its digits can't be had by simply
    // negating it.
    EXPECT_EQ(formatGroupedNumber(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");
}

TEST(UploadPath, StandardizeBaseNameAndHiddenComponents) {
    EXPECT_EQ(standardizePath("../a/./b", "/Users/x"), "/Users/a/b");
    EXPECT_EQ(standardizePath("/..", "/Users/x"), "/");
    EXPECT_EQ(standardizePath("//a//b/", "/base"), "/a/b");
    // A tilde is an ordinary name, not a home directory.
    EXPECT_EQ(standardizePath("~/a", "/base"), "/base/~/a");
    EXPECT_EQ(standardizePath("", "/base"), "/base");
    EXPECT_EQ(standardizePath("a", ""), "/a");
    // A path said to be standard is one standardizing leaves as it is.
    for (const std::string path : {"/", "/a", "/a/b.jpg", "/.hidden/b", "/a.b/..c", "//a", "/a/", "/a/./b",
                                   "/a/../b", "/a//b", "/.", "a/b", "", "~/a"}) {
        // Relative paths are never standard: "a/b" becomes "/base/a/b", which differs from what
        // went in.
        EXPECT_EQ(isStandardPath(path), standardizePath(path, "/base") == path) << path;
    }

    EXPECT_EQ(pathBaseName("/a/b/"), "b");
    EXPECT_EQ(pathBaseName("///"), "");
    EXPECT_EQ(pathBaseName(""), "");
    EXPECT_EQ(pathBaseName("name.jpg"), "name.jpg");

    EXPECT_TRUE(hasHiddenComponent("/a/.cache/b.jpg"));
    EXPECT_TRUE(hasHiddenComponent(".DS_Store"));
    EXPECT_FALSE(hasHiddenComponent("/a/b.c/d"));
    EXPECT_FALSE(hasHiddenComponent("//a//"));
}

TEST(TransferRate, OverTheLastFiveSeconds) {
    double now = 0;
    TransferRateTracker tracker;
    tracker.now = [&] { return now; };
    tracker.record(0);
    EXPECT_EQ(tracker.bytesPerSecond(), 0);
    now = 2'000;
    tracker.record(1'000'000);
    EXPECT_EQ(tracker.bytesPerSecond(), 500'000);

    now = 7'000; // the sample at 2,000 ms is exactly five seconds old and stays
    tracker.record(2'000'000);
    ASSERT_EQ(tracker.samples.size(), 2u);
    EXPECT_EQ(tracker.samples.front().at, 2'000);
    // The sample at 0 ms has gone, leaving 1,000,000 bytes over 5,000 ms.
    EXPECT_EQ(tracker.bytesPerSecond(), 200'000);

    now = 60'000; // both older ones are gone; the newest is never dropped
    tracker.record(2'500'000);
    ASSERT_EQ(tracker.samples.size(), 1u);
    EXPECT_EQ(tracker.bytesPerSecond(), 0);

    now = 61'000; // a reset total is no negative rate
    tracker.record(0);
    EXPECT_EQ(tracker.bytesPerSecond(), 0);

    TransferRateTracker still;
    still.now = [] { return 5.0; };
    still.record(10);
    still.record(20);
    // Both samples carry the same time, so there is no span to divide by.
    EXPECT_EQ(still.bytesPerSecond(), 0);

    // A total told every millisecond (small files landing) keeps a sample per 50 ms, not one per
    // total, and the newest total is always the one the rate ends with.
    TransferRateTracker busy;
    double at = 0;
    busy.now = [&] { return at; };
    for (int i = 0; i <= 10'000; ++i, ++at) {
        busy.record(std::int64_t(i) * 1'000);
    }
    // Five seconds at one sample per 50 ms is about 100; the rest is slack.
    EXPECT_LE(busy.samples.size(), 110u);
    EXPECT_EQ(busy.samples.back().bytes, 10'000'000);
    EXPECT_EQ(busy.samples.back().at, 10'000);
    EXPECT_NEAR(busy.bytesPerSecond(), 1'000'000, 1'000);
}

} // namespace
