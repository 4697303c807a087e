#include "KorvaneTransfer/video/VideoSendingRate.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

class VideoSendingRateTest : public ::testing::Test {
protected:
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2026} / 6 / 1};
    VideoSendingRate rate{[this] { return now; }};

    void at(std::chrono::milliseconds elapsed, std::int64_t bytes) {
        now += elapsed;
        rate.record(bytes);
    }
};

TEST_F(VideoSendingRateTest, TheRateIsOverTheLastFiveSecondsOfTheTotal) {
    EXPECT_EQ(rate.bytesPerSecond(), 0);
    at(0s, 0);
    EXPECT_EQ(rate.bytesPerSecond(), 0); // one sample says nothing
    at(1s, 1'000);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 1'000);
    // A slower start falls out of the window once newer samples cover five seconds.
    at(1s, 1'500);
    at(5s, 11'500);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), (11'500.0 - 1'500) / 5);
    at(1s, 12'500);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 1'000);

    rate.reset();
    EXPECT_EQ(rate.bytesPerSecond(), 0);
}

// A video's total can stand still for longer than the window (its last part is being put
// together): the rate over the two newest samples is still known then.
TEST_F(VideoSendingRateTest, AStallLongerThanTheWindowKeepsTheTwoNewestSamples) {
    at(0s, 0);
    at(1s, 4'000);
    at(30s, 4'000);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 0);
    at(10s, 24'000);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 2'000);
}

} // namespace
