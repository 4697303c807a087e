/*
 * Checks how a log entry becomes a message line, how the process's syslog mask filters entries,
 * and that many threads can log at once. A CapturingSink that lives for the length of a test
 * collects what the loggers write, so it is declared before the first write.
 */
#include "KorvaneHome/logging/SystemLog.h"

#include <gtest/gtest.h>
#include <syslog.h>
#include <thread>

namespace korvane {
namespace {

// syslog's mask is the process's: each test leaves it as it found it.
class SystemLogMask : public ::testing::Test {
protected:
    void TearDown() override { ::setlogmask(saved_); }

private:
    // setlogmask(0) returns the current mask without changing it. As a member initialiser it runs
    // when the fixture is built, before the test body sets a mask of its own.
    int saved_ = ::setlogmask(0);
};

TEST(SystemLog, WritesTheProcessIdentsEntriesBareAndLeadsEveryOtherWithItsWriter) {
    EXPECT_EQ(SystemLog::processIdent(), "com.korvane.desktop.PhotoSync");
    const std::vector<std::pair<SystemLogEntry, std::string>> cases = {
        {{"com.korvane.desktop", "PhotoSync", LOG_INFO, "upload done a=1"}, "upload done a=1"},
        {{"app.korvane.ccapi", "transport", LOG_DEBUG, "\u2190 200 GET x"},
         "app.korvane.ccapi/transport: \u2190 200 GET x"},
        // Only both parts together are the process ident.
        {{"com.korvane.desktop", "tls", LOG_ERR, "t"}, "com.korvane.desktop/tls: t"},
        {{"app.korvane.ccapi", "PhotoSync", LOG_ERR, ""}, "app.korvane.ccapi/PhotoSync: "},
    };
    for (const auto& [entry, expected] : cases) {
        EXPECT_EQ(SystemLog::messageText(entry), expected) << entry.subsystem << "/" << entry.category;
    }
}

TEST_F(SystemLogMask, TheMaskDecidesWhichPrioritiesAreWrittenAndTheSinkTakesThemWhole) {
    SystemLog::CapturingSink sink;
    const SystemLogger camera("app.korvane.ccapi", "auth");
    ::setlogmask(LOG_UPTO(LOG_INFO));
    EXPECT_TRUE(camera.isEnabled(LOG_ERR));
    EXPECT_TRUE(camera.isEnabled(LOG_INFO));
    EXPECT_FALSE(camera.isEnabled(LOG_DEBUG));
    camera.write(LOG_DEBUG, "dropped");
    camera.write(LOG_ERR, "kept");
    ::setlogmask(LOG_MASK(LOG_DEBUG));
    // LOG_MASK admits exactly one priority, so LOG_INFO is dropped although it is more severe than
    // LOG_DEBUG: the mask is a set, not a threshold.
    camera.write(LOG_INFO, "dropped too");
    camera.write(LOG_DEBUG, "kept too");
    const std::vector<SystemLogEntry> expected = {{"app.korvane.ccapi", "auth", LOG_ERR, "kept"},
                                                  {"app.korvane.ccapi", "auth", LOG_DEBUG, "kept too"}};
    EXPECT_EQ(sink.entries(), expected);
}

TEST(SystemLog, TakesEntriesFromManyThreadsAtOnce) {
    SystemLog::CapturingSink sink;
    constexpr int threads = 8;
    constexpr int each = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            const SystemLogger logger("app.korvane.ccapi", "transport");
            for (int i = 0; i < each; ++i) {
                // No mask is set in this test; LOG_ERR passes because a process starts with every
                // priority enabled.
                logger.write(LOG_ERR, std::to_string(t) + ":" + std::to_string(i));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    // Read only after every join, so all 8 * 500 = 4000 entries are in.
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), std::size_t(threads * each));
    // Each writer's entries keep their order.
    std::vector<int> next(threads, 0);
    for (const auto& entry : entries) {
        const auto colon = entry.text.find(':');
        const int t = std::stoi(entry.text.substr(0, colon));
        // Entries of different writers may interleave freely; each writer's own numbers must run
        // 0, 1, 2 and so on.
        EXPECT_EQ(std::stoi(entry.text.substr(colon + 1)), next[t]++);
    }
}

} // namespace
} // namespace korvane
