/*
 * Tests the stored appearance and log level through real files in a temporary folder. A test seeds
 * the files or sets values on a Preferences object, then compares the getters, the exact file
 * contents, the observer calls and the appearances handed to the applier. The applier is shared by
 * all Preferences objects, so SetUp installs one that records and TearDown takes it away.
 */
#include "KorvaneMacApp/AppearanceApplier.h"
#include "KorvaneMacApp/Preferences.h"
#include "UI/Appearance.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvane-preferences-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        // The data folder lies one level below the temporary one, so a test can replace it with a
        // file and TearDown can still remove everything through the parent.
        paths = DesktopDataPaths(pattern + "/Korvane");
        fs::create_directory(paths.directory);
        Preferences::setAppearanceApplier(
            [this](AppearancePreference appearance) { applied.push_back(appearance); });
    }
    void TearDown() override {
        // The recording applier points into this fixture and must not be left installed once the
        // fixture is gone.
        Preferences::setAppearanceApplier(nullptr);
        std::error_code ignored;
        fs::remove_all(fs::path(paths.directory).parent_path(), ignored);
    }
    // Replaces the whole file. Binary mode here and in read keeps the bytes as they are, so
    // contents can be compared exactly.
    void write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A file that is missing reads as an empty string.
    std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Only a placeholder: the real folder is not known until SetUp has made it.
    DesktopDataPaths paths{"/unused"};
    std::vector<AppearancePreference> applied;
};

TEST_F(PreferencesTest, StartsFromTheFilesWithoutApplyingOrWritingTheAppearance) {
    // An unknown name, a value of the wrong type, and a known name in the wrong case. Each falls
    // back to system, and the file keeps its text.
    for (const char* text : {"\"sepia\"", "7", "\"Dark\""}) {
        write(paths.appearanceFile(), text);
        Preferences preferences(paths);
        EXPECT_EQ(preferences.appearance(), AppearancePreference::system) << text;
        EXPECT_EQ(read(paths.appearanceFile()), text);
    }
    write(paths.appearanceFile(), "\"dark\"");
    EXPECT_EQ(Preferences(paths).appearance(), AppearancePreference::dark);
    EXPECT_TRUE(applied.empty());
}

TEST_F(PreferencesTest, AStoredLevelIsRewrittenInItsOwnForm) {
    // The level is accepted, so loading alone writes the file again without the extra key.
    write(paths.loggingFile(), R"({"level":"debug","extra":true})");
    Preferences preferences(paths);
    EXPECT_EQ(preferences.logLevel(), LogLevel::debug);
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"debug"})");

    // An unknown level counts as none and the file is left alone, extra key included.
    write(paths.loggingFile(), R"({"level":"verbose","extra":true})");
    EXPECT_EQ(Preferences(paths).logLevel(), std::nullopt);
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"verbose","extra":true})");
}

TEST_F(PreferencesTest, EverySetWritesButOnlyChangesTellObservers) {
    Preferences preferences(paths);
    int told = 0;
    preferences.addObserver([&] { ++told; });

    // The value already is system, so no observer is told, yet the file is written.
    preferences.setAppearance(AppearancePreference::system);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(read(paths.appearanceFile()), "\"system\"");
    preferences.setAppearance(AppearancePreference::dark);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(read(paths.appearanceFile()), "\"dark\"");
    // The applier also hears of the set that changed nothing.
    EXPECT_EQ(applied, (std::vector{AppearancePreference::system, AppearancePreference::dark}));

    // Two equal sets raise the count by one, from 1 to 2.
    preferences.setLogLevel(LogLevel::warn);
    preferences.setLogLevel(LogLevel::warn);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"warn"})");
    // Clearing the level is a change that observers hear of, but the stored warn stays in the
    // file.
    preferences.setLogLevel(std::nullopt);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(preferences.logLevel(), std::nullopt);
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"warn"})");
}

TEST_F(PreferencesTest, AFailedWriteKeepsTheValueAndStillApplies) {
    // A plain file in the folder's place makes every write below it fail, whatever permissions the
    // test runs with.
    fs::remove_all(paths.directory);
    write(paths.directory, "a file where the folder should be");
    Preferences preferences(paths);
    preferences.setAppearance(AppearancePreference::light);
    preferences.setLogLevel(LogLevel::trace);
    EXPECT_EQ(preferences.appearance(), AppearancePreference::light);
    EXPECT_EQ(preferences.logLevel(), LogLevel::trace);
    EXPECT_EQ(applied, std::vector{AppearancePreference::light});
}

TEST_F(PreferencesTest, TheInstalledApplierSetsTheApplicationAppearance) {
    // Takes the place of the recorder from SetUp, so the result is read from the application's
    // appearance instead of the applied list.
    installAppearanceApplier();
    Preferences preferences(paths);
    preferences.setAppearance(AppearancePreference::dark);
    EXPECT_EQ(Appearance::application(), AppearanceName::darkAqua);
    preferences.setAppearance(AppearancePreference::light);
    EXPECT_EQ(Appearance::application(), AppearanceName::aqua);
    preferences.setAppearance(AppearancePreference::system);
    // Following the system means that no appearance is set on the application, not that the
    // current one is copied.
    EXPECT_EQ(Appearance::application(), std::nullopt);
}

} // namespace
} // namespace korvane
