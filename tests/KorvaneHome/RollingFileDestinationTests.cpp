/*
 * Checks a log destination that appends lines to numbered files, one series per program name, in a
 * folder it creates when needed. A write continues the highest-numbered file of its program, or
 * starts the next number when the line would pass the size limit, and files beyond the allowed
 * count are then removed. The tests work on real files in temporary directories, since sizes,
 * permissions and names on disk are what matters.
 */
#include "KorvaneHome/logging/RollingFileDestination.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace korvane {
namespace {

using namespace testing;

// A line of exactly `bytes` bytes once its line end is added.
std::string lineOf(std::size_t bytes) {
    // Needs at least 1: with 0 the unsigned subtraction would wrap to a huge length.
    return std::string(bytes - 1, 'a');
}

TEST(RollingFileDestination, FirstWriteCreatesThePrivateFolderAndTheFirstFile) {
    TemporaryDirectory home;
    RollingFileDestination destination(home / "a/logs", "desktop", 1000, 3);
    // Constructing the destination selects no file; the path is known only after a write succeeds.
    EXPECT_FALSE(destination.currentFilePath());

    destination.write("{\"n\":1}");
    EXPECT_EQ(destination.currentFilePath(), home / "a/logs/desktop.1.log");
    EXPECT_EQ(readText(home / "a/logs/desktop.1.log"), "{\"n\":1}\n");
    EXPECT_EQ(permissions(home / "a/logs"), 0700u);
    EXPECT_EQ(permissions(home / "a/logs/desktop.1.log"), 0600u);
}

TEST(RollingFileDestination, ContinuesTheNewestFileOfItsProgramAndCountsItsBytes) {
    TemporaryDirectory logs;
    writeText(logs / "desktop.2.log", "old\n");
    // 99 characters and the newline make 100 bytes, so the 50-byte line below lands exactly on the
    // limit of 150 and still fits.
    writeText(logs / "desktop.7.log", std::string(99, 'x') + "\n");
    writeText(logs / "cli.9.log", "other program\n");
    ::chmod((logs / "desktop.7.log").c_str(), 0644);

    RollingFileDestination destination(logs.path(), "desktop", 150, 10);
    destination.write(lineOf(50));
    EXPECT_EQ(destination.currentFilePath(), logs / "desktop.7.log");
    EXPECT_EQ(std::filesystem::file_size(logs / "desktop.7.log"), 150u);
    // The file was set to 0644 above; continuing it narrows the permissions again.
    EXPECT_EQ(permissions(logs / "desktop.7.log"), 0600u);

    // One byte more would make 151, so the next file opens. Its number follows the highest one, 7,
    // and the gaps below are not filled.
    destination.write(lineOf(1));
    EXPECT_EQ(destination.currentFilePath(), logs / "desktop.8.log");
}

TEST(RollingFileDestination, RotatesBeforeALineWouldPassTheLimitButNeverSplitsOne) {
    struct Case {
        std::size_t current;
        std::size_t incoming;
        bool rotates;
    };
    // With a limit of 100, 60 + 41 = 101 rotates and 60 + 40 = 100 does not. The 500-byte line
    // goes whole into the first file, because rotating away from an empty file would gain nothing.
    for (const auto& c : {Case{60, 41, true}, Case{60, 40, false}, Case{0, 500, false}}) {
        TemporaryDirectory logs;
        if (c.current > 0) {
            writeText(logs / "desktop.1.log", lineOf(c.current) + "\n");
        }
        RollingFileDestination destination(logs.path(), "desktop", 100, 3);
        destination.write(lineOf(c.incoming));
        std::string expected = logs / (c.rotates ? "desktop.2.log" : "desktop.1.log");
        EXPECT_EQ(destination.currentFilePath(), expected);
        EXPECT_EQ(std::filesystem::file_size(logs / "desktop.1.log"),
                  c.rotates ? c.current : c.current + c.incoming);
    }

    // After an oversized line the next line of any size moves on.
    TemporaryDirectory logs;
    RollingFileDestination destination(logs.path(), "desktop", 100, 3);
    destination.write(lineOf(500));
    destination.write("x");
    EXPECT_EQ(readText(logs / "desktop.2.log"), "x\n");
}

TEST(RollingFileDestination, LimitsBelowOneCountAsOne) {
    TemporaryDirectory logs;
    RollingFileDestination destination(logs.path(), "desktop", -5, 0);
    EXPECT_EQ(destination.maxFileSize(), 1);
    EXPECT_EQ(destination.maxFiles(), 1);
    // Each line takes 2 bytes with its newline, already over the limit of 1, so every write after
    // the first rotates.
    for (const char* line : {"a", "b", "c"}) {
        destination.write(line);
    }
    // Every line has a file of its own, and only the newest file remains.
    EXPECT_EQ(readText(logs / "desktop.3.log"), "c\n");
    EXPECT_FALSE(std::filesystem::exists(logs / "desktop.2.log"));
    EXPECT_FALSE(std::filesystem::exists(logs / "desktop.1.log"));
}

TEST(RollingFileDestination, PruningKeepsTheNewestFilesOfThisProgramOnly) {
    TemporaryDirectory logs;
    for (const char* name : {"desktop.1.log", "desktop.2.log", "Desktop.0.LOG", "cli.1.log", "mac.1.log"}) {
        writeText(logs / name, "x\n");
    }
    // 90 + 20 = 110 passes the limit of 100, so the write opens desktop.4.log and pruning runs. Of
    // the five desktop files the three highest stay. Desktop.0.LOG goes too, which shows that
    // names are matched without regard to case.
    writeText(logs / "desktop.3.log", lineOf(90) + "\n");

    RollingFileDestination destination(logs.path(), "desktop", 100, 3);
    destination.write(lineOf(20));

    // Directory iteration has no fixed order, so the names are compared as a set.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(logs.path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"desktop.2.log", "desktop.3.log", "desktop.4.log", "cli.1.log",
                                            "mac.1.log"}));
}

TEST(RollingFileDestination, DropsLinesItCannotWriteAndTriesAgainOnTheNext) {
    TemporaryDirectory home;
    // A plain file in the parent's place makes creating the folder fail. The write must not throw;
    // it drops the line and leaves no current file.
    writeText(home / "blocker", "a file where a folder should be");
    RollingFileDestination destination(home / "blocker/logs", "desktop", 1000, 3);
    destination.write("lost");
    EXPECT_FALSE(destination.currentFilePath());

    std::filesystem::remove(home / "blocker");
    // The same object recovers once the obstacle is gone. The dropped line is not kept for later,
    // so the file holds "kept" alone.
    destination.write("kept");
    EXPECT_EQ(readText(home / "blocker/logs/desktop.1.log"), "kept\n");
}

} // namespace
} // namespace korvane
