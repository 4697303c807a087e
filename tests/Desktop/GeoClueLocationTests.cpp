#include "Desktop/GeoClueLocation.h"
#include "testing/SessionBus.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

class GeoClueLocationTest : public ::testing::Test {
protected:
    static inline korvane::testing::SessionBus* bus = nullptr;
    static inline QCoreApplication* app = nullptr;

    static void SetUpTestSuite() {
        std::string why;
        bus = korvane::testing::SessionBus::start(why).release();
        ASSERT_NE(bus, nullptr) << why;
        static int argc = 1;
        static char name[] = "GeoClueLocationTests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        delete bus;
    }
};

TEST_F(GeoClueLocationTest, ABusWithoutTheServiceAnswersUnavailableAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = Desktop::locateWithGeoClue(
        "korvane", std::chrono::seconds(12), [] { return false; }, bus->address());
    EXPECT_EQ(answer, Desktop::LocationAnswer{});
    EXPECT_EQ(answer.answer, Desktop::LocationAnswer::Case::unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "no wait for a missing service";
}

TEST_F(GeoClueLocationTest, NoBusAnswersUnavailable) {
    const auto answer = Desktop::locateWithGeoClue("korvane", std::chrono::seconds(12), {},
                                                   "unix:path=" + bus->folder().path() + "/no-such-socket");
    EXPECT_EQ(answer.answer, Desktop::LocationAnswer::Case::unavailable);
}

} // namespace
