/*
 * Checks how preferences are read from their files, written back, told to observers and handed to
 * the appearance applier. Each test works in its own temporary folder, and a recording applier
 * stands in for the real one unless a test installs that. The applier and the application
 * appearance are shared by the whole process, so each test puts them back when it ends.
 */
#include "KorvaneApp/Runtime/AppearanceApplier.h"
#include "KorvaneApp/Runtime/Preferences.h"
#include "UI/Appearance.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files are written straight into this folder, so it must exist before a test calls
        // write.
        fs::create_directory(paths.directory);
        Preferences::setAppearanceApplier(
            [this](AppearancePreference appearance) { applied.push_back(appearance); });
    }
    void TearDown() override {
        // The recording applier captures this fixture, so it must be gone before the fixture is
        // destroyed.
        Preferences::setAppearanceApplier(nullptr);
        Appearance::setPaletteMaker(nullptr);
        Appearance::setApplication(std::nullopt);
    }
    void write(const std::string& file, const std::string& text) { testing::writeText(file, text); }
    std::string read(const std::string& file) { return testing::readText(file); }

    // Declared before the paths, which are built from it; members are initialised in this order.
    testing::TemporaryDirectory folder;
    DesktopDataPaths paths{folder / "Korvane"};
    std::vector<AppearancePreference> applied;
};

TEST_F(PreferencesTest, StartsFromTheFilesWithoutApplyingOrWritingTheAppearance) {
    // An unknown name, a value that is not a string and a known name in the wrong case all read as
    // `system`, and the file keeps its text.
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
    // A known level is written back without the extra key. An unknown one reads as no level, and
    // its file stays untouched, extra key included.
    write(paths.loggingFile(), R"({"level":"debug","extra":true})");
    Preferences preferences(paths);
    EXPECT_EQ(preferences.logLevel(), LogLevel::debug);
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"debug"})");

    write(paths.loggingFile(), R"({"level":"verbose","extra":true})");
    EXPECT_EQ(Preferences(paths).logLevel(), std::nullopt);
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"verbose","extra":true})");
}

TEST_F(PreferencesTest, EverySetWritesButOnlyChangesTellObservers) {
    Preferences preferences(paths);
    // Whether a change tells a tracker that read both fields, as a bound view does.
    auto tells = [&](const std::function<void()>& change) {
        // Shared with the callback, which can outlive this call: a tracker that was not told stays
        // registered and may fire during a later change, when a local flag would be gone.
        auto told = std::make_shared<bool>(false);
        withObservationTracking(
            [&] {
                preferences.appearance();
                preferences.logLevel();
            },
            [told] { *told = true; });
        change();
        // Read right after the change with no loop to run, so the tracker has to be told inside
        // the setter.
        return *told;
    };

    EXPECT_FALSE(tells([&] { preferences.setAppearance(AppearancePreference::system); }));
    EXPECT_EQ(read(paths.appearanceFile()), "\"system\"");
    EXPECT_TRUE(tells([&] { preferences.setAppearance(AppearancePreference::dark); }));
    EXPECT_EQ(read(paths.appearanceFile()), "\"dark\"");
    // Setting `system` over `system` told no observer but was still applied.
    EXPECT_EQ(applied, (std::vector{AppearancePreference::system, AppearancePreference::dark}));

    EXPECT_TRUE(tells([&] { preferences.setLogLevel(LogLevel::warn); }));
    EXPECT_FALSE(tells([&] { preferences.setLogLevel(LogLevel::warn); }));
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"warn"})");
    EXPECT_TRUE(tells([&] { preferences.setLogLevel(std::nullopt); }));
    EXPECT_EQ(preferences.logLevel(), std::nullopt);
    // Clearing the level tells observers but leaves the last stored level in the file.
    EXPECT_EQ(read(paths.loggingFile()), R"({"level":"warn"})");
}

TEST_F(PreferencesTest, AFailedWriteKeepsTheValueAndStillApplies) {
    fs::remove_all(paths.directory);
    // A plain file under the folder's name makes every write below that path fail.
    write(paths.directory, "a file where the folder should be");
    Preferences preferences(paths);
    preferences.setAppearance(AppearancePreference::light);
    preferences.setLogLevel(LogLevel::trace);
    EXPECT_EQ(preferences.appearance(), AppearancePreference::light);
    EXPECT_EQ(preferences.logLevel(), LogLevel::trace);
    EXPECT_EQ(applied, std::vector{AppearancePreference::light});
}

TEST_F(PreferencesTest, TheInstalledApplierSetsTheApplicationAppearance) {
    // Replaces the recording applier from SetUp, so the calls below act on the real application
    // appearance.
    installAppearanceApplier();
    Preferences preferences(paths);
    preferences.setAppearance(AppearancePreference::dark);
    EXPECT_EQ(Appearance::application(), AppearanceName::dark);
    preferences.setAppearance(AppearancePreference::light);
    EXPECT_EQ(Appearance::application(), AppearanceName::light);
    preferences.setAppearance(AppearancePreference::system);
    // Following the system is expressed as having no appearance of the application's own.
    EXPECT_EQ(Appearance::application(), std::nullopt);
}

} // namespace
} // namespace korvane
