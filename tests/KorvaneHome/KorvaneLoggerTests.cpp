/*
 * Sends records through KorvaneLogger and compares the JSON lines that come out. A record that
 * passes the level check is put together from the time, the base fields, the bindings and the
 * call's own fields, has its secrets masked, and reaches the destination as one line. That
 * destination is memory, a series of rolling files or standard error, depending on the test.
 * Loggers derived from another one share its destination but have a level of their own. Where the
 * time shows up in an expected line, a fixed clock supplies it.
 */
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/LogFiles.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneHome/logging/ResolvedLoggingOptions.h"
#include "KorvaneHome/logging/RollingFileDestination.h"
#include "KorvaneHome/logging/StandardErrorDestination.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace korvane {
namespace {

using namespace std::chrono;
using LogTestFolder = testing::TemporaryDirectory;

// One-digit parts and 89 ms make missing zero padding visible: the text must be
// 2026-03-04T05:06:07.089Z.
const system_clock::time_point fixedTime = sys_days{2026y / 3 / 4} + 5h + 6min + 7s + 89ms;

// Splits at newlines without an empty entry at the end: "a\nb\n" gives a and b. Text after the
// last newline is still returned, so a record that was cut short reaches the parser instead of
// vanishing.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // With no newline left, end becomes the size, start moves to size + 1 and the loop ends.
        if (end == std::string::npos) {
            end = text.size();
        }
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Shares ownership of the destination with the logger, so lines() also shows what loggers derived
// from it have written.
struct MemoryLogger {
    std::shared_ptr<MemoryLogDestination> memory = std::make_shared<MemoryLogDestination>();
    std::shared_ptr<KorvaneLogger> logger;

    explicit MemoryLogger(LogLevel level = LogLevel::info, std::vector<std::string> redact = {}) {
        OrderedJSON::Object base{
            {"app", "desktop"}, {"appVersion", "1.2.3"}, {"pid", 42}, {"env", "staging"}};
        logger = std::make_shared<KorvaneLogger>(level, base, redact, memory, [] { return fixedTime; });
    }
    std::vector<std::string> lines() const { return memory->lines(); }
    // Parses the line anew at each call and returns a copy, which outlives the temporary parse
    // result. An index past the last line throws from at().
    OrderedJSON::Object record(std::size_t index = 0) const {
        return *OrderedJSON::parse(lines().at(index)).objectValue();
    }
};

TEST(KorvaneLogger, WritesOneCompactLineWithTheFieldsInRecordOrder) {
    MemoryLogger log;
    auto uploads = log.logger->child("uploads");
    // The exception becomes an "err" object after the call's fields, with the type name free of
    // its namespace, and the message closes the line although it is the first argument.
    uploads->warn(
        "upload failed",
        LogFields{{"event", "upload.video.preflight_unavailable"}, {"file", "a.mov"}, {"bytes", 1024}}.error(
            std::runtime_error("offline")));

    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              R"({"level":"warn","levelValue":40,"time":"2026-03-04T05:06:07.089Z","app":"desktop",)"
              R"("appVersion":"1.2.3","pid":42,"env":"staging","component":"uploads",)"
              R"("event":"upload.video.preflight_unavailable","file":"a.mov","bytes":1024,)"
              R"("err":{"type":"runtime_error","message":"offline"},"msg":"upload failed"})");
}

TEST(KorvaneLogger, CallFieldsNamedLikeRecordKeysKeepTheRecordPositions) {
    MemoryLogger log;
    // The call's level replaces the value but keeps the first position, and levelValue stays 30.
    // The real message is set last, so it overwrites "early" in the place that field had already
    // taken, ahead of event.
    log.logger->info("the message", {{"msg", "early"}, {"level", "custom"}, {"event", "x.y"}});
    EXPECT_EQ(log.lines().at(0), R"({"level":"custom","levelValue":30,"time":"2026-03-04T05:06:07.089Z",)"
                                 R"("app":"desktop","appVersion":"1.2.3","pid":42,"env":"staging",)"
                                 R"("msg":"the message","event":"x.y"})");
}

TEST(KorvaneLogger, WritesOnlyLevelsAtOrAboveTheConfiguredOne) {
    struct Case {
        LogLevel configured;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {LogLevel::trace, {"trace", "debug", "info", "warn", "error", "fatal"}},
        {LogLevel::info, {"info", "warn", "error", "fatal"}},
        {LogLevel::fatal, {"fatal"}},
        {LogLevel::silent, {}},
    };
    for (const auto& c : cases) {
        MemoryLogger log(c.configured);
        for (LogLevel level : LogLevel::allCases()) {
            log.logger->log(level, "m");
        }
        std::vector<std::string> written;
        for (std::size_t i = 0; i < log.lines().size(); ++i) {
            written.push_back(*log.record(i).string("level"));
        }
        EXPECT_EQ(written, c.expected) << c.configured.name();
        // Silent is a threshold and not a level to write at. A plain at-or-above comparison would
        // call it enabled, even on a logger set to silent.
        EXPECT_FALSE(log.logger->isEnabled(LogLevel::silent));
    }
}

TEST(KorvaneLogger, WithoutADestinationNothingIsEnabledAndTheClockIsNotRead) {
    bool clockRead = false;
    // The missing destination outweighs the trace level, so even fatal is off. The clock sets a
    // flag when called, which shows whether any work on a record was begun.
    KorvaneLogger logger(LogLevel::trace, {}, {}, nullptr, [&] {
        clockRead = true;
        return fixedTime;
    });
    logger.fatal("m", {{"event", "x"}});
    EXPECT_FALSE(logger.isEnabled(LogLevel::fatal));
    EXPECT_FALSE(clockRead);

    KorvaneLogger::silent()->fatal("m");
    // The same logger comes back at each call.
    EXPECT_EQ(KorvaneLogger::silent(), KorvaneLogger::silent());
    EXPECT_FALSE(KorvaneLogger::silent()->isEnabled(LogLevel::fatal));
}

TEST(KorvaneLogger, TimeIsCutDownToWholeMillisecondsTowardThePast) {
    // Cutting must go toward the past: 500 µs before the epoch belongs to the last millisecond of
    // 1969, while truncation toward zero would give the epoch itself.
    const std::vector<std::pair<system_clock::time_point, std::string>> cases = {
        {sys_days{2026y / 3 / 4} + 5h + 6min + 7s + 999600us, "2026-03-04T05:06:07.999Z"},
        {sys_days{2026y / 12 / 31} + 23h + 59min + 59s + 999999us, "2026-12-31T23:59:59.999Z"},
        {system_clock::time_point{} - 500us, "1969-12-31T23:59:59.999Z"},
        {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
    };
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(KorvaneLogger::timestamp(time), text);
    }
}

TEST(KorvaneLogger, DerivedLoggersMergeBindingsAndKeepTheLevelTheyWereMadeWith) {
    MemoryLogger log;
    // The second child replaces the component, giving "queue" and not a joined name, and the field
    // keeps its place ahead of account.
    auto queue = log.logger->child("uploads")->binding({{"account", "u1"}})->child("queue");
    // Raised after queue was derived, so queue still writes at info while its parent drops the
    // next record.
    log.logger->setLevel(LogLevel::error);
    queue->info("m");
    log.logger->info("dropped");

    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.record().keys(),
              (std::vector<std::string>{"level", "levelValue", "time", "app", "appVersion", "pid", "env",
                                        "component", "account", "msg"}));
    EXPECT_EQ(*log.record().string("component"), "queue");

    queue->setLevel(LogLevel::silent);
    queue->fatal("m");
    // Silencing queue does not reach its parent, and a logger derived now starts from the parent's
    // present level, error.
    EXPECT_EQ(log.logger->child("other")->level(), LogLevel::error);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(KorvaneLogger, MasksSecretsOfALoggedLoginBodyAndRefreshAnswer) {
    // The extra name is matched without regard to case, since "x-trace-id" is masked further down.
    // It adds to names that are masked without being listed here, such as password and token.
    MemoryLogger log(LogLevel::trace, {"X-Trace-Id"});
    const std::string loginBody =
        R"({"email":"ann@example.com","password":"hunter2","device":{"name":"laptop"}})";
    const std::string refreshAnswer =
        R"({"data":{"refresh":{"token":"eyJ.access","refresh_token":"r-123","expiresIn":3600}}})";

    auto session = log.logger->child("session")->binding({{"Authorization", "Bearer abc"}});
    // The body is logged both as JSON text inside a string and as a parsed value, because masking
    // has to reach into both.
    session->trace("request",
                   {{"event", "http.request"},
                    {"headers", LogFields{{"Content-Type", "application/json"}, {"x-trace-id", "t-9"}}},
                    {"body", loginBody},
                    {"parsed", OrderedJSON::parse(loginBody)}});
    // The body is one level down in a nested object, and the last key has quote characters as part
    // of its name; neither may hide a secret.
    session->trace("response", {{"event", "http.response"},
                                {"status", 200},
                                {"response", LogFields{{"body", refreshAnswer}}},
                                {"parsed", OrderedJSON::parse(refreshAnswer)},
                                {"\"refreshToken\"", "r-123"}});
    // Here the JSON follows ordinary words in the message, so masking cannot depend on the whole
    // string being JSON.
    session->error("refresh failed for body " + refreshAnswer, {{"event", "auth.refresh.failed"}});

    auto all = log.lines();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& line : all) {
        for (const char* secret : {"hunter2", "eyJ.access", "r-123", "Bearer abc", "t-9"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
        }
    }
    auto request = log.record(0);
    EXPECT_EQ(*request.string("Authorization"), "[REDACTED]");
    // Only the secret's value is replaced. Key order and the other fields stay, and the text is
    // still valid JSON.
    EXPECT_EQ(*request.string("body"),
              R"({"email":"ann@example.com","password":"[REDACTED]","device":{"name":"laptop"}})");
    EXPECT_EQ(OrderedJSON::text(*request.value("parsed"), 0),
              R"({"email":"ann@example.com","password":"[REDACTED]","device":{"name":"laptop"}})");
    EXPECT_EQ(OrderedJSON::text(*request.value("headers"), 0),
              R"({"Content-Type":"application/json","x-trace-id":"[REDACTED]"})");

    auto response = log.record(1);
    EXPECT_EQ(*response.value("response")->objectValue()->string("body"),
              R"({"data":{"refresh":{"token":"[REDACTED]","refresh_token":"[REDACTED]","expiresIn":3600}}})");
    EXPECT_EQ(*response.string("\"refreshToken\""), "[REDACTED]");
    EXPECT_EQ(OrderedJSON::text(*response.value("parsed"), 0),
              R"({"data":{"refresh":{"token":"[REDACTED]","refresh_token":"[REDACTED]","expiresIn":3600}}})");
}

TEST(KorvaneLogger, RunLoggerPicksItsDestinationFromTheOptions) {
    LogTestFolder folder;
    ResolvedLoggingOptions options;
    options.directory = folder / "logs";
    // Limits below 1 are raised to 1 instead of being refused.
    options.maxFileSize = 0;
    options.maxFiles = -4;

    KorvaneLogger files("desktop", "2.0.1", "staging", options);
    auto rolling = std::dynamic_pointer_cast<RollingFileDestination>(files.destination());
    ASSERT_TRUE(rolling);
    EXPECT_EQ(rolling->maxFileSize(), 1);
    EXPECT_EQ(rolling->maxFiles(), 1);
    files.info("started Korvane", {{"event", "app.started"}});
    // Numbering starts at 1. The record is far longer than the one-byte limit and is still written
    // whole, so the limit does not cut or drop an oversized record.
    auto record = *OrderedJSON::parse(testing::readText(folder / "logs/desktop.1.log")).objectValue();
    EXPECT_EQ(record.keys(), (std::vector<std::string>{"level", "levelValue", "time", "app", "appVersion",
                                                       "pid", "env", "event", "msg"}));
    EXPECT_EQ(*record.value("pid")->numberValue(), static_cast<double>(getpid()));
    EXPECT_EQ(*record.string("env"), "staging");

    KorvaneLogger noEnvironment("desktop", "2.0.1", std::nullopt, options);
    // Without an environment the key is left out altogether, not written as null.
    EXPECT_FALSE(noEnvironment.base().value("env"));

    // Standard error takes precedence over the files that the same options selected above.
    options.stderr_ = true;
    EXPECT_TRUE(std::dynamic_pointer_cast<StandardErrorDestination>(
        KorvaneLogger("desktop", "2.0.1", std::nullopt, options).destination()));
    // A silent level leaves no destination, even with standard error still switched on.
    options.level = LogLevel::silent;
    EXPECT_FALSE(KorvaneLogger("desktop", "2.0.1", std::nullopt, options).destination());
    options.level = LogLevel::trace;
    options.stderr_ = false;
    // With both outputs off there is no destination either, whatever the level.
    options.file = false;
    EXPECT_FALSE(KorvaneLogger("desktop", "2.0.1", std::nullopt, options).destination());
}

TEST(KorvaneLogger, StandardErrorGetsEachRecordAsOneLine) {
    LogTestFolder folder;
    std::string capture = folder / "stderr.txt";
    // Keeps a second descriptor for the real standard error so that it can be put back.
    // Redirecting the descriptor itself catches the output whichever way the destination writes
    // it.
    int saved = ::dup(STDERR_FILENO);
    int file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Comes before the redirection, so a failed open ends the test with standard error still in
    // place.
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    {
        // The logger lives only inside this block, so it is gone before standard error is restored
        // and the capture is read.
        KorvaneLogger logger(LogLevel::info, {}, {}, std::make_shared<StandardErrorDestination>(),
                             [] { return fixedTime; });
        logger.info("one", {{"token", "t"}});
        logger.debug("dropped");
        logger.error("two");
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(
        testing::readText(capture),
        "{\"level\":\"info\",\"levelValue\":30,\"time\":\"2026-03-04T05:06:07.089Z\",\"token\":\"[REDACTED]"
        "\","
        "\"msg\":\"one\"}\n"
        "{\"level\":\"error\",\"levelValue\":50,\"time\":\"2026-03-04T05:06:07.089Z\",\"msg\":\"two\"}\n");
}

// Many threads write through several loggers into one rotating series: every record arrives
// exactly once, whole, and no file grows past the limit.
TEST(KorvaneLogger, ConcurrentWritersLoseAndInterleaveNoRecord) {
    LogTestFolder folder;
    constexpr int threads = 8;
    constexpr int perThread = 400;
    constexpr std::int64_t limit = 8192;
    // The small size limit forces rotation, while 100000 allowed files keep old ones from being
    // removed, which would look like lost records.
    auto destination = std::make_shared<RollingFileDestination>(folder.path(), "desktop", limit, 100000);
    KorvaneLogger root(LogLevel::info, {{"app", "desktop"}}, {}, destination);

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // All threads derive from root at the same time, and their loggers share one
            // destination, where the lines have to be kept apart.
            auto logger = root.child("worker-" + std::to_string(t));
            for (int i = 0; i < perThread; ++i) {
                // The padding runs from 0 to 96 characters, so lines differ in length and files
                // fill up at varying points.
                logger->info(
                    "tick",
                    {{"event", "test.tick"}, {"thread", t}, {"seq", i}, {"pad", std::string(i % 97, 'x')}});
            }
        });
    }
    // The files are read only after all writers are done, and the threads hold references to root,
    // which must outlive them.
    for (auto& worker : workers) {
        worker.join();
    }

    std::map<int, std::set<int>> seen;
    int total = 0;
    auto listing = LogFiles::list(folder.path());
    EXPECT_GT(listing.files.size(), 1u) << "the test should rotate";
    for (const auto& file : listing.files) {
        // Can hold for each file because no single record here comes near 8192 bytes.
        EXPECT_LE(file.bytes, limit);
        for (const auto& line : splitLines(testing::readText(file.path))) {
            auto record = *OrderedJSON::parse(line).objectValue();
            seen[static_cast<int>(*record.value("thread")->numberValue())].insert(
                static_cast<int>(*record.value("seq")->numberValue()));
            ++total;
        }
    }
    // The sets ignore repeats and total counts them. With 3200 lines in all and 400 different seq
    // values per thread, no record is missing and none is doubled.
    EXPECT_EQ(total, threads * perThread);
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(seen[t].size(), static_cast<std::size_t>(perThread));
    }
}

} // namespace
} // namespace korvane
