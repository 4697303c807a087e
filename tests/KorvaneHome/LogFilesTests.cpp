/*
 * Checks how log file names are parsed and how log files are listed, purged and searched for the
 * newest one. Tests that touch the disk fill a TemporaryDirectory of their own, so none depends on
 * files another one left. The file name carries the contract: it splits into a program and a
 * number, and listing and purging then pick files by that program.
 */
#include "KorvaneHome/logging/LogFiles.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane {
namespace {

using namespace testing;

TEST(LogFiles, ParsesProgramAndNumberOfLogFileNames) {
    using Parsed = std::optional<LogFiles::ParsedName>;
    // The program comes back in lower case and the number as an integer, so "Desktop.12.LOG" gives
    // desktop and 12, and "007" gives 7. A name is refused when its program starts with a digit or
    // holds a dot, or when the number has a sign or, at twenty digits, does not fit 64 bits.
    const std::vector<std::pair<std::string, Parsed>> cases = {
        {"Desktop.12.LOG", LogFiles::ParsedName{"desktop", 12}},
        {"mac.0.log", LogFiles::ParsedName{"mac", 0}},
        {"my-tool2.007.log", LogFiles::ParsedName{"my-tool2", 7}},
        {"1app.2.log", std::nullopt},
        {"desktop.log", std::nullopt},
        {"desktop.x.log", std::nullopt},
        {"desktop.2.log.gz", std::nullopt},
        {"desk.top.2.log", std::nullopt},
        {"desktop.-2.log", std::nullopt},
        {"desktop.99999999999999999999.log", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(LogFiles::parseName(name), expected) << name;
    }
    EXPECT_EQ(LogFiles::knownApp("CLI.3.log"), "cli");
    // The name is well formed, but its program is not a known one, which is a separate condition.
    EXPECT_EQ(LogFiles::knownApp("other.1.log"), std::nullopt);
}

TEST(LogFiles, ListsRegularFilesOfKnownProgramsInNameOrder) {
    TemporaryDirectory logs;
    writeText(logs / "desktop.2.log", "22\n");
    writeText(logs / "desktop.10.log", "1010\n");
    writeText(logs / "cli.1.log", "1\n");
    writeText(logs / "other.1.log", "x\n");
    writeText(logs / "notes.txt", "x\n");
    std::filesystem::create_directory(logs / "mac.5.log");
    // A file that is gone by the time its status is read.
    ASSERT_EQ(::symlink((logs / "vanished").c_str(), (logs / "desktop.9.log").c_str()), 0);

    auto listing = LogFiles::list(logs.path());
    std::vector<std::string> names;
    for (const auto& file : listing.files) {
        names.push_back(file.name);
    }
    // The order is that of the text, not of the number: desktop.10.log comes before desktop.2.log
    // because '1' sorts before '2'.
    EXPECT_EQ(names, (std::vector<std::string>{"cli.1.log", "desktop.10.log", "desktop.2.log"}));
    EXPECT_EQ(listing.files[1].path, logs / "desktop.10.log");
    EXPECT_EQ(listing.files[1].bytes, 5);
    // The sizes include the newlines: 2 + 5 + 3 bytes.
    EXPECT_EQ(listing.totalBytes(), 10);
    auto age = std::chrono::system_clock::now() - listing.files[1].modifiedAt;
    // The absolute value also accepts a file time slightly ahead of the system clock.
    EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(1));

    EXPECT_EQ(LogFiles::list(logs.path(), "DESKTOP").files.size(), 2u);
    // A missing directory gives an empty listing that still names the path, not an error.
    EXPECT_EQ(LogFiles::list(logs / "missing"), (LogFiles::Listing{logs / "missing", {}}));
}

TEST(LogFiles, PurgeRemovesTheListedFilesAndCountsTheirBytes) {
    TemporaryDirectory logs;
    writeText(logs / "desktop.1.log", "abc\n");
    writeText(logs / "desktop.2.log", "de\n");
    writeText(logs / "cli.1.log", "f\n");
    writeText(logs / "other.1.log", "g\n");

    auto result = LogFiles::purge(logs.path(), "desktop");
    // The byte count is 4 + 3 for "abc\n" and "de\n".
    EXPECT_EQ(result, (LogFiles::PurgeResult{logs.path(), {"desktop.1.log", "desktop.2.log"}, {}, 7}));
    EXPECT_TRUE(std::filesystem::exists(logs / "cli.1.log"));

    // Without a program, files of known programs go; cli.1.log is the last of them here, and
    // other.1.log has to stay.
    result = LogFiles::purge(logs.path());
    EXPECT_EQ(result.removed, std::vector<std::string>{"cli.1.log"});
    EXPECT_TRUE(std::filesystem::exists(logs / "other.1.log"));
}

TEST(LogFiles, NewestFileIsTheHighestNumberOfThatProgram) {
    TemporaryDirectory logs;
    for (const char* name : {"tool.3.log", "tool.12.log", "TOOL.4.log", "desktop.40.log", "tool.99.txt"}) {
        writeText(logs / name, "x\n");
    }
    // Numbers are compared as integers, so 12 beats 4 although "4" sorts after "12" as text. The
    // 99 does not count because of its extension, nor the 40 because of its program.
    EXPECT_EQ(LogFiles::newestFile(logs.path(), "Tool"), logs / "tool.12.log");
    EXPECT_EQ(LogFiles::newestFile(logs.path(), "cli"), std::nullopt);
    EXPECT_EQ(LogFiles::newestFile(logs / "missing", "tool"), std::nullopt);
}

} // namespace
} // namespace korvane
