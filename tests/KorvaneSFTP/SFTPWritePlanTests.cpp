#include "KorvaneSFTP/connection/WritePlan.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

std::vector<std::size_t> lengths(std::size_t chunk, int window) {
    std::vector<std::size_t> out;
    std::size_t next = 0;
    for (auto& slice : planWriteSlices(chunk, window)) {
        EXPECT_EQ(slice.offset, next); // consecutive, no gap, no overlap
        next += slice.length;
        out.push_back(slice.length);
    }
    EXPECT_EQ(next, chunk);
    return out;
}

TEST(WritePlan, ChunksAreCutIntoTheWindowsSlices) {
    struct Case {
        std::size_t chunk;
        int window;
        std::vector<std::size_t> slices;
    };
    const Case cases[] = {
        {1'048'576, 4, {262'144, 262'144, 262'144, 262'144}},
        {100'000, 4, {32'000, 32'000, 32'000, 4'000}},
        {32'001, 4, {32'000, 1}},
        {32'000, 4, {32'000}},
        {1'048'576, 1, {1'048'576}},
        {100'000, 1, {100'000}},
        {1'048'576, 3, {349'526, 349'526, 349'524}},
        {1, 4, {1}},
        {0, 4, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lengths(c.chunk, c.window), c.slices) << c.chunk << " with window " << c.window;
}

} // namespace
