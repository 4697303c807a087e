/*
 * Works out where the desktop app keeps its data and what each entry of that folder is called. The
 * folder comes from the environment unless one is given, and the file names are then built below
 * it. Names that depend on an environment pass through safeFileComponent first, so they can't add
 * path separators.
 */
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "testing/EnvironmentVariables.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(DesktopDataPaths, DefaultFolderIsKorvaneInTheUserDataFolder) {
    // Sets both variables for this test, so the result doesn't depend on the account that runs it.
    testing::EnvironmentVariables environment{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann"}};
    EXPECT_EQ(DesktopDataPaths::defaultDirectory(), "/data/ann/Korvane");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and the path falls
    // back to .local/share under HOME. An unset variable gives the same result below.
    environment.set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DesktopDataPaths::defaultDirectory(), "/home/ann/.local/share/Korvane");
    environment.set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(DesktopDataPaths().directory, "/home/ann/.local/share/Korvane");
}

TEST(DesktopDataPaths, NamesEveryEntryOfTheFolder) {
    DesktopDataPaths paths("/d");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {paths.appearanceFile(), "/d/appearance.json"},
        {paths.loggingFile(), "/d/logging.json"},
        {paths.uploadsFile(), "/d/uploads.json"},
        {paths.videoUploadQueueFile("staging-2"), "/d/video-upload-queue.staging-2.json"},
        {paths.videoUploadQueueFile("my env/\u00e9"), "/d/video-upload-queue.my_env__.json"},
        {paths.uploadLabelsFile(""), "/d/upload-labels..json"},
        {paths.uploadUnconfirmedFile("prod_1"), "/d/upload-unconfirmed.prod_1.json"},
        {paths.localCatalogFile(), "/d/local-catalog.sqlite"},
        {paths.localPreviewsDirectory(), "/d/local-previews"},
        {paths.sftpCredentialFile(), "/d/sftp-credential.json"},
        {paths.cameraCertificatesFile(), "/d/camera-certificates.json"},
        {paths.legacyUploadQueueFile(), "/d/upload-queue.json"},
        {paths.legacySessionFile(), "/d/session.json"},
        {paths.legacyCameraConnectionsFile(), "/d/camera-connections.json"},
        {paths.nativeMigrationReportFile(), "/d/native-migration.json"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

// Counting in UTF-16 units decides how many underscores appear. The euro sign is three bytes in
// UTF-8 but one unit, so it gives one; U+1F600 is a surrogate pair and gives two. Counting bytes
// or whole characters would produce other file names for the same environment.
TEST(DesktopDataPaths, SafeFileComponentReplacesEachUTF16CodeUnit) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"staging-2", "staging-2"}, {"my env/\u00e9", "my_env__"}, {"a.b", "a_b"},
        {"\u20ac1", "_1"},          {"x\U0001F600y", "x__y"},      {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(DesktopDataPaths::safeFileComponent(name), expected) << name;
    }
}

} // namespace
} // namespace korvane
