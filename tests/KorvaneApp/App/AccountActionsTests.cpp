/*
 * Checks the storage line of an account, both its text and the filled fraction, from pairs of used
 * and total bytes.
 */
#include "KorvaneApp/App/AccountActions.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(StorageUsageTest, ReadsAsFileSizesWithTheFractionOfTheQuota) {
    struct Case {
        std::int64_t used, total;
        const char* text;
        double fraction;
    };
    // Units are decimal, and a total of 0 drops the "of" part and gives fraction 0. A negative use
    // counts as 0. Use above the quota keeps its text but stops the fraction at 1. 999'999 rounds
    // up into the next unit, giving 1 MB.
    for (const Case& c : {
             Case{1'200'000'000, 5'000'000'000, "1.2 GB of 5 GB used", 0.24},
             Case{5, 0, "5 bytes used", 0},
             Case{0, 5'000'000'000, "0 bytes of 5 GB used", 0},
             Case{1, 0, "1 byte used", 0},
             Case{-40, 1000, "0 bytes of 1 KB used", 0},
             Case{9'000, 1'000, "9 KB of 1 KB used", 1},
             Case{1'234'567, 0, "1.2 MB used", 0},
             Case{1'230'000'000, 0, "1.23 GB used", 0},
             Case{999'999, 0, "1 MB used", 0},
             Case{2'500'000'000'000, 0, "2.5 TB used", 0},
             Case{5'000'000, 0, "5 MB used", 0},
             Case{-5, 1'000, "0 bytes of 1 KB used", 0},
         }) {
        SCOPED_TRACE(c.text);
        const StorageUsage usage = formatStorageUsage(c.used, c.total);
        EXPECT_EQ(usage.text, c.text);
        EXPECT_DOUBLE_EQ(usage.fraction, c.fraction);
    }
}

} // namespace
