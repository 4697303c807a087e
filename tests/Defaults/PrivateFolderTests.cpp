/*
 * Checks the call that makes a folder for one user alone, with its missing parents. Each case
 * builds a small tree with chosen modes, makes the call and compares the modes of all three
 * levels. A second test puts a regular file in the way and looks at the error that comes back.
 */
#include "Defaults/FileReplacement.h"
#include "Defaults/PrivateFolder.h"
#include "testing/TemporaryDirectory.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

mode_t permissions(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Every folder the call makes, and the folder asked for, are this user's alone; a folder above it
// that was there already is not ours to change.
TEST(PrivateFolder, MakesWhatIsMissingAndTheFolderItselfThisUsersAlone) {
    // The folder asked for must end at 0700 in every case, so only the modes expected of the two
    // folders above it are listed.
    struct Case {
        const char* name;
        std::vector<std::pair<fs::path, mode_t>> there; // made before, outermost first, with a mode
        mode_t cacheAfter;
        mode_t korvaneAfter;
    };
    // In the second case "cache" keeps 0755, while "Korvane" and "tiles" are new and get 0700. In
    // the last, 02777 on "tiles" becomes 0700, so the set-group-id bit has to go too, while 0711
    // on its parent stays.
    const std::vector<Case> cases{
        {"nothing there", {}, 0700, 0700},
        {"only the cache folder", {{"cache", 0755}}, 0755, 0700},
        {"all left 0755",
         {{"cache", 0755}, {"cache/Korvane", 0755}, {"cache/Korvane/tiles", 0755}},
         0755,
         0755},
        {"the folder open to all, with set-group-id",
         {{"cache", 0750}, {"cache/Korvane", 0711}, {"cache/Korvane/tiles", 02777}},
         0750,
         0711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvane::testing::TemporaryDirectory home;
        const fs::path root(home.path());
        for (const auto& [folder, mode] : c.there) {
            // The parent has to exist already, hence the outermost-first order. The mode is set in
            // a separate step because the umask limits the one a folder is created with.
            fs::create_directory(root / folder);
            ::chmod((root / folder).c_str(), mode);
        }
        const fs::path tiles = root / "cache/Korvane/tiles";
        makePrivateFolder(tiles);
        EXPECT_EQ(permissions(tiles), 0700u);
        EXPECT_EQ(permissions(root / "cache/Korvane"), c.korvaneAfter);
        EXPECT_EQ(permissions(root / "cache"), c.cacheAfter);
        // Asked again, nothing changes and nothing fails.
        makePrivateFolder(tiles);
        EXPECT_EQ(permissions(tiles), 0700u);
    }
}

TEST(PrivateFolder, AFileWhereAFolderShouldBeIsRefused) {
    korvane::testing::TemporaryDirectory home;
    const fs::path file = fs::path(home.path()) / "Korvane";
    std::ofstream(file) << "not a folder";
    // The file is asked for as the folder itself and then as a parent of it. Both must name the
    // file as the obstacle, even when the path asked for is the one below it.
    for (const fs::path& asked : {file, file / "tiles"}) {
        SCOPED_TRACE(asked.string());
        try {
            makePrivateFolder(asked);
            ADD_FAILURE() << "made a folder over a file";
        } catch (const FileFailure& failure) {
            EXPECT_EQ(failure.code(), ENOTDIR);
            EXPECT_EQ(failure.path(), file);
        }
    }
}

} // namespace
