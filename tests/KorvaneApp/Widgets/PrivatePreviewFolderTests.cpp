#include "KorvaneApp/Widgets/PrivatePreviewFolder.h"
#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

mode_t permissions(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// The preview folder and a folder inside it are made only this user's, and what someone else put
// in their place (a link to elsewhere, a folder another user owns) is refused.
TEST(PrivatePreviewFolder, IsMadeForThisUserAloneAndRefusesWhatOthersPlanted) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        std::string expected;
    };
    fixtures::TemporaryDirectory cache;
    fixtures::EnvironmentVariables environment{{"XDG_CACHE_HOME", cache.path()}};
    const std::vector<Case> cases{
        {"previews", [] { return privatePreviewFolder(); }, cache / "Korvane/photo-previews"},
        {"inside", [] { return privatePreviewFolder("camera"); }, cache / "Korvane/photo-previews/camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = c.make();
        EXPECT_EQ(made, c.expected);
        EXPECT_EQ(permissions(made), 0700u);
        ::chmod(made.c_str(), 0755);
        EXPECT_EQ(c.make(), made);
        EXPECT_EQ(permissions(made), 0700u);

        std::filesystem::remove_all(made);
        std::filesystem::create_directories(cache / "elsewhere");
        std::filesystem::create_directory_symlink(cache / "elsewhere", made);
        EXPECT_THROW(c.make(), PrivateFolderError);
        std::filesystem::remove(made);
        if (::geteuid() == 0) {
            std::filesystem::create_directory(made);
            ASSERT_EQ(::chown(made.c_str(), 65534, 65534), 0);
            EXPECT_THROW(c.make(), PrivateFolderError);
            std::filesystem::remove(made);
        }
        // Back to normal: made anew, so the next case starts from a sound folder.
        c.make();
    }
}

// The cache folder above the previews is as private as they are, also when an earlier run left
// it open to others.
TEST(PrivatePreviewFolder, LeavesTheCacheFolderAboveItThisUsersAlone) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases{
        {"made now", [](const std::string&) {}},
        {"left 0755",
         [](const std::string& korvane) {
             std::filesystem::create_directories(korvane);
             ::chmod(korvane.c_str(), 0755);
         }},
    };
    for (const auto& [name, before] : cases) {
        SCOPED_TRACE(name);
        fixtures::TemporaryDirectory cache;
        fixtures::EnvironmentVariables environment{{"XDG_CACHE_HOME", cache.path()}};
        const std::string korvane = cache / "Korvane";
        before(korvane);
        privatePreviewFolder();
        EXPECT_EQ(permissions(korvane), 0700u);
    }
}

} // namespace
