/*
 * Checks how a route turns into the open journey. A journey route is consumed whether or not its
 * text can be read, while photo, video and spot routes are refused and change nothing. Reading is
 * strict: an optional sign and digits that fit 64 bits, with no spaces around them.
 */
#include "KorvaneApp/Journeys/JourneysNavigation.h"
#include "Observation/ObservationTracking.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(JourneysNavigation, JourneyRoutesAreConsumedAndOpenOnlyWholeNumbers) {
    const struct {
        const char* text;
        std::optional<std::int64_t> opened;
    } cases[] = {
        {"42", 42},
        {"+12", 12},
        {"-3", -3},
        {"2147483648", 2147483648LL}, // read whole: the client refuses it, it never names another journey
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"12a", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& c : cases) {
        JourneysNavigation navigation;
        // Journey 7 is open beforehand, which shows that unreadable text leaves the open journey
        // alone instead of closing it.
        navigation.setOpenJourneyId(7);
        EXPECT_TRUE(navigation.open(ScreenRoute::journey(c.text))) << c.text;
        EXPECT_EQ(navigation.openJourneyId(), c.opened.value_or(7)) << c.text;
    }
}

TEST(JourneysNavigation, OtherRoutesStayPendingAndTheSameJourneyTellsNobody) {
    JourneysNavigation navigation;
    for (const auto& route : {ScreenRoute::photo("1"), ScreenRoute::video("1"), ScreenRoute::spot("1")}) {
        EXPECT_FALSE(navigation.open(route));
        EXPECT_EQ(navigation.openJourneyId(), std::nullopt);
    }
    navigation.open(ScreenRoute::journey("42"));
    int told = 0;
    withObservationTracking([&] { (void)navigation.openJourneyId(); }, [&] { ++told; });
    // "+42" reads as 42, which is already open. Setting an equal value must not wake observers;
    // the real change below tells them once.
    navigation.open(ScreenRoute::journey("+42"));
    EXPECT_EQ(told, 0);
    navigation.setOpenJourneyId(std::nullopt);
    EXPECT_EQ(told, 1);
}

} // namespace
