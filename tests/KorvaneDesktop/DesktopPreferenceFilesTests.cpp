/*
 * Covers the small JSON files that hold desktop preferences, from the shared reader and writer up
 * to the appearance, logging and upload settings on top of them. Reading is lenient: a missing,
 * broken or unsuitable file yields nothing or a default. Writing is strict: it replaces the target
 * as a whole with private permissions, or throws and leaves the target as it was. The upload
 * preferences are decoded from parsed JSON alone, without a file.
 */
#include "KorvaneDesktop/AppearancePreference.h"
#include "KorvaneDesktop/DesktopJSONFile.h"
#include "KorvaneDesktop/DesktopLogLevel.h"
#include "KorvaneDesktop/DesktopUploadPreferences.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "testing/FileContents.h"
#include "testing/HostileFiles.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder and addresses the files in it by relative name.
class PreferenceFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder / name; }
    void write(const std::string& name, const std::string& text) const {
        testing::writeText(path(name), text);
    }
    std::string read(const std::string& name) const { return testing::readText(path(name)); }
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    // Only direct entries are listed, not those in subfolders.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            result.push_back(entry.path().filename().string());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    testing::TemporaryDirectory folder;
};

TEST_F(PreferenceFiles, ReadingIsLenient) {
    write("broken.json", "{\"level\":");
    fs::create_directory(path("folder.json"));
    // Starts with the three bytes of a UTF-8 byte order mark, which the reader must skip to find
    // the array.
    write("good.json", "\xEF\xBB\xBF[1]");
    EXPECT_FALSE(readJSONFile(path("missing.json")));
    EXPECT_FALSE(readJSONFile(path("broken.json")));
    EXPECT_FALSE(readJSONFile(path("folder.json")));
    EXPECT_EQ(readJSONFile(path("good.json")), OrderedJSON(OrderedJSON::Array{OrderedJSON(1)}));
}

// Each kind of unsuitable file must be turned down without being loaded.
TEST_F(PreferenceFiles, WhatIsNotASmallRegularFileReadsAsNothingAtOnce) {
    for (testing::HostileFile kind : testing::everyHostileFile) {
        const std::string at =
            path(std::string("appearance-") + std::to_string(static_cast<int>(kind)) + ".json");
        ASSERT_TRUE(testing::placeHostileFile(at, kind));
        // Peak memory can only grow during a process, so the difference around the call shows how
        // far the read raised it. The limit of 64 * 1024 kilobytes is 64 MB.
        const long before = testing::peakMemoryKilobytes();
        EXPECT_FALSE(readJSONFile(at)) << testing::describe(kind);
        EXPECT_LT(testing::peakMemoryKilobytes() - before, 64 * 1024) << testing::describe(kind);
    }
}

TEST_F(PreferenceFiles, WritingReplacesTheFileWholeAndPrivately) {
    // Neither "new" nor "sub" exists yet, so the writer has to create both. The key "b" stays
    // ahead of "a", which shows that the order given is kept and not sorted.
    writeJSONFile(OrderedJSON(OrderedJSON::Object{{"b", 1}, {"a", "x"}}), path("new/sub/file.json"));
    EXPECT_EQ(read("new/sub/file.json"), R"({"b":1,"a":"x"})");
    struct stat status {};
    ASSERT_EQ(::stat(path("new/sub/file.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    write("file.json", "old");
    ::chmod(path("file.json").c_str(), 0644);
    // The file was opened up to 0644 just before. The rewrite must bring it back to 0600 and not
    // carry the old mode over.
    writeJSONFile(OrderedJSON("new"), path("file.json"));
    EXPECT_EQ(read("file.json"), "\"new\"");
    ASSERT_EQ(::stat(path("file.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(names(), (std::vector<std::string>{"file.json", "new"})) << "no temporary sibling is left";
}

// Failure is provoked at both ends of the write: at the last step, when the target can't be
// replaced, and at the first, when the parent folder can't be made.
TEST_F(PreferenceFiles, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    // A target that is a non-empty folder makes the final rename fail.
    fs::create_directory(path("target.json"));
    // The entry inside makes the folder non-empty, and reading it back later proves that the
    // target wasn't touched.
    write("target.json/keep", "kept");
    EXPECT_THROW(writeJSONFile(OrderedJSON(true), path("target.json")), POSIXFailure);
    EXPECT_EQ(read("target.json/keep"), "kept");
    EXPECT_EQ(names(), std::vector<std::string>{"target.json"});

    write("blocker", "a file where a folder should be");
    try {
        writeJSONFile(OrderedJSON(true), path("blocker/sub/prefs.json"));
        // Reached only when nothing was thrown. Without it a write that wrongly succeeded would
        // pass the test unnoticed.
        FAIL() << "expected a failure";
    } catch (const POSIXFailure& failure) {
        // The failure names the step that went wrong, so an error in creating the folder can be
        // told from one in writing the file.
        EXPECT_EQ(failure.operation(), "mkdir");
    }
}

// The file holds a bare JSON string, not an object. Letter case counts, and dark without quotes
// isn't JSON at all. Whatever isn't one of the exact names reads as system, and so does a missing
// file.
TEST_F(PreferenceFiles, AppearanceReadsOnlyTheThreeExactNames) {
    const std::vector<std::pair<std::string, AppearancePreference>> cases = {
        {"\"dark\"", AppearancePreference::dark},
        {"\"light\"", AppearancePreference::light},
        {"\"system\"", AppearancePreference::system},
        {"\"Dark\"", AppearancePreference::system},
        {"{\"appearance\":\"dark\"}", AppearancePreference::system},
        {"3", AppearancePreference::system},
        {"dark", AppearancePreference::system},
    };
    for (const auto& [text, expected] : cases) {
        write("appearance.json", text);
        EXPECT_EQ(readAppearancePreference(path("appearance.json")), expected) << text;
    }
    EXPECT_EQ(readAppearancePreference(path("missing.json")), AppearancePreference::system);

    writeAppearancePreference(path("appearance.json"), AppearancePreference::light);
    EXPECT_EQ(read("appearance.json"), "\"light\"");
}

// Unlike the appearance, an unusable level gives nullopt instead of a default, so a caller can
// tell that no choice was stored. Other keys beside "level" are ignored when reading.
TEST_F(PreferenceFiles, LoggingPreferenceIsALevelNameUnderLevel) {
    const std::vector<std::pair<std::string, std::optional<DesktopLogLevel>>> cases = {
        {R"({"level":"silent"})", DesktopLogLevel::silent},
        {R"({"other":1,"level":"debug"})", DesktopLogLevel::debug},
        {R"({"level":"warning"})", std::nullopt},
        {R"({"level":"Info"})", std::nullopt},
        {R"({"level":30})", std::nullopt},
        {R"("info")", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        write("logging.json", text);
        EXPECT_EQ(readLoggingPreference(path("logging.json")), expected) << text;
    }
    writeLoggingPreference(path("logging.json"), DesktopLogLevel::warn);
    EXPECT_EQ(read("logging.json"), R"({"level":"warn"})");

    // Converting each core level to its desktop counterpart and back must give the same level, so
    // no two core levels may share a desktop one.
    for (LogLevel level : LogLevel::allCases()) {
        EXPECT_EQ(logLevel(desktopLogLevel(level)), level);
    }
    EXPECT_EQ(label(DesktopLogLevel::info), "Info \u2014 failures only (recommended)");
    EXPECT_EQ(label(DesktopLogLevel::silent), "Off \u2014 write nothing");
}

// Each field is judged by itself: with concurrency 8.0, autoStart "false" and autoStartOffered 1,
// the 8 is taken and the two flags keep their fallback. Concurrency must be a whole number from 1
// to 16, and 0 or 17 is ignored rather than clamped.
TEST(DesktopUploadPreferences, DecodeTakesOnlyAcceptableValues) {
    // These values differ from those in the first case in all three fields, so that case shows
    // each field being read and not left at its fallback.
    const DesktopUploadPreferences fallback{5, true, false};
    const std::vector<std::pair<std::string, DesktopUploadPreferences>> cases = {
        {R"({"concurrency":16,"autoStart":false,"autoStartOffered":true})", {16, false, true}},
        {R"({"concurrency":1})", {1, true, false}},
        {R"({"concurrency":17})", fallback},
        {R"({"concurrency":0})", fallback},
        {R"({"concurrency":4.5})", fallback},
        {R"({"concurrency":"8"})", fallback},
        {R"({"concurrency":8.0,"autoStart":"false","autoStartOffered":1})", {8, true, false}},
        {R"({"unknown":1})", fallback},
        {R"([1,2])", fallback},
        {R"(null)", fallback},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(DesktopUploadPreferences::decode(OrderedJSON::parse(text), fallback), expected) << text;
    }
    EXPECT_EQ(OrderedJSON::text(OrderedJSON(DesktopUploadPreferences::encode({12, true, false})), 0),
              R"({"concurrency":12,"autoStart":true,"autoStartOffered":false})");
}

} // namespace
} // namespace korvane
