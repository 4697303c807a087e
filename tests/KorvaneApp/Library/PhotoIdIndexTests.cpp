#include "KorvaneApp/Library/PhotoIdIndex.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace korvane;

TEST(PhotoIdIndex, FindsEveryIdFiledAndKeepsTheFirstPosition) {
    // Ids of every kind: counting up, far apart, negative, zero and the extremes; the table grows
    // past its first block many times over.
    std::map<std::int64_t, int> expected;
    PhotoIdIndex index;
    int position = 0;
    const auto file = [&](std::int64_t id) {
        const bool fresh = !expected.contains(id);
        EXPECT_EQ(index.insert(id, position), fresh) << id;
        expected.try_emplace(id, position);
        ++position;
    };
    for (std::int64_t id = 1; id <= 5000; ++id) {
        file(id);
    }
    for (std::int64_t id = 0; id < 3000; ++id) {
        file(id << 32); // the low half zero: ids that differ only above it
    }
    for (const std::int64_t id :
         {std::int64_t(-1), std::int64_t(-4096), std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max(), std::int64_t(7), std::int64_t(1) << 32}) {
        file(id);
    }
    EXPECT_EQ(index.size(), expected.size());
    for (const auto& [id, at] : expected) {
        ASSERT_EQ(index.find(id), at) << id;
    }
    EXPECT_EQ(index.find(5001), -1);
    EXPECT_EQ(index.find(-2), -1);
    EXPECT_FALSE(index.insert(9'999'999, -1)); // no position, nothing filed
    EXPECT_EQ(index.find(9'999'999), -1);

    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(7), -1);
    EXPECT_TRUE(index.insert(7, 3));
    EXPECT_EQ(index.find(7), 3);
    EXPECT_EQ(PhotoIdIndex().find(7), -1); // an index never filled
}
