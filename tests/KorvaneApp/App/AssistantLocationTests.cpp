/*
 * Covers the step from the desktop's location answer to the result the chat shares, first as a
 * plain conversion and then through a real lookup on a bus address that leads nowhere.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Desktop/GeoClueLocation.h"
#include "KorvaneApp/App/AssistantLocation.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
using Answer = Desktop::LocationAnswer;
using Result = ChatLocationSharing::LocateResult;

TEST(AssistantLocation, TheDesktopsAnswerBecomesTheSharingsResult) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    const Result located = assistantLocateResult({Answer::Case::located, 52.52, 13.405, 25.0, at});
    EXPECT_EQ(located.result, Result::Case::located);
    EXPECT_EQ(located.latitude, 52.52);
    EXPECT_EQ(located.longitude, 13.405);
    EXPECT_EQ(located.accuracy, 25.0);
    EXPECT_EQ(located.at, at);
    // Accuracy is optional in the answer, and a located result without it stays without it instead
    // of getting a number.
    EXPECT_EQ(assistantLocateResult({Answer::Case::located, 1, 2, std::nullopt, at}).accuracy, std::nullopt);

    EXPECT_EQ(assistantLocateResult({Answer::Case::denied, 52.52, 13.405, 25.0, at}).result,
              Result::Case::denied);
    // The answer carries coordinates and an accuracy on purpose: a result that is not located must
    // not pass the accuracy on.
    const Result unavailable = assistantLocateResult({Answer::Case::unavailable, 52.52, 13.405, 25.0, at});
    EXPECT_EQ(unavailable.result, Result::Case::unavailable);
    EXPECT_EQ(unavailable.accuracy, std::nullopt);
}

TEST(AssistantLocation, ABusNobodyListensOnIsUnavailable) {
    TestLoop loop;
    ScopedMainExecutor main(loop);
    korvane::testing::TemporaryDirectory folder;
    // The folder is new and empty, so no socket exists at this path and connecting fails. The
    // lookup has to turn that into a result, not an exception.
    auto locate = desktopAssistantLocate("unix:path=" + folder.path() + "/no-bus");
    const Result result = loop.run(locate(), std::chrono::seconds(20));
    EXPECT_EQ(result.result, Result::Case::unavailable);
}
