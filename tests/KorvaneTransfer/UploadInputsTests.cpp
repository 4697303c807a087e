#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "KorvaneTransfer/inputs/UploadInputs.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

struct CollectedInputs : ::testing::Test {
    korvane::testing::TemporaryDirectory home;
    std::vector<std::int64_t> reported;

    std::string file(const std::string& relative) {
        const std::string path = home / relative;
        fs::create_directories(fs::path(path).parent_path());
        korvane::testing::writeText(path, "x");
        return path;
    }
    std::string folder(const std::string& relative) {
        fs::create_directories(home / relative);
        return home / relative;
    }
    UploadInputs collect(const std::vector<std::string>& paths) {
        reported.clear();
        return collectUploadInputs(paths, [this](std::int64_t count) { reported.push_back(count); });
    }
};

TEST_F(CollectedInputs, SplitsAMemoryCardDepthFirstWithoutHiddenFiles) {
    file("cards/A/.DS_Store");
    file("cards/A/b.jpg");
    file("cards/A/a.mov");
    file("cards/A/a.xmp");
    file("cards/A/c/d.heic");
    file("cards/A/.cache/hidden.jpg");
    const std::string card = home / "cards/A";
    const UploadInputs inputs = collect({card});
    EXPECT_EQ(inputs.videoPaths, (std::vector<std::string>{card + "/a.mov"}));
    EXPECT_EQ(inputs.sidecarPaths, (std::vector<std::string>{card + "/a.xmp"}));
    EXPECT_EQ(inputs.photoPaths, (std::vector<std::string>{card + "/b.jpg", card + "/c/d.heic"}));
    EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 2, 3, 4}));
}

// A large folder's files are sorted out side by side: each list keeps the folder's order across
// the stretches, a subfolder's files come at its place, and the count reaches every file.
TEST_F(CollectedInputs, ALargeFolderKeepsItsOrderAcrossItsStretches) {
    const std::string album = folder("album");
    std::vector<std::string> photos, videos, sidecars;
    char name[32];
    for (int i = 0; i < 20000; ++i) {
        const char* extension = i % 10 == 3 ? "mov" : i % 10 == 7 ? "xmp" : "jpg";
        std::snprintf(name, sizeof name, "IMG_%05d.%s", i, extension);
        // Hidden names, links and a subfolder between the files are passed over or walked in place.
        if (i == 18345) {
            file("album/IMG_18345/inner.jpg");
            photos.push_back(album + "/IMG_18345/inner.jpg");
        }
        if (i % 4000 == 1) {
            file(std::string("album/.") + name);
            ASSERT_EQ(::symlink((album + "/.IMG").c_str(), (album + "/" + name + ".link").c_str()), 0);
        }
        (i % 10 == 3 ? videos : i % 10 == 7 ? sidecars : photos).push_back(album + "/" + name);
        file(std::string("album/") + name);
    }
    const UploadInputs inputs = collect({album});
    EXPECT_EQ(inputs.photoPaths, photos);
    EXPECT_EQ(inputs.videoPaths, videos);
    EXPECT_EQ(inputs.sidecarPaths, sidecars);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), std::int64_t(photos.size() + videos.size() + sidecars.size()));
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

TEST_F(CollectedInputs, AFolderPathEndingInASlashIsJoinedWithoutADoubleSlash) {
    file("cards/B/IMG_0001.JPG");
    const UploadInputs inputs = collect({home / "cards/B/"});
    EXPECT_EQ(inputs.photoPaths, (std::vector<std::string>{home / "cards/B/IMG_0001.JPG"}));
}

TEST_F(CollectedInputs, PassesTopLevelOddsOnToThePhotoHalfButSkipsThemInsideFolders) {
    const std::string photo = file("album/p.jpg");
    const std::string target = folder("elsewhere");
    file("elsewhere/inner.jpg");
    fs::create_symlink(photo, home / "album/link-to-photo.jpg");
    fs::create_symlink(target, home / "album/link-to-folder");
    fs::create_symlink(home / "nowhere", home / "album/dangling.jpg");
    ASSERT_EQ(::mkfifo((home / "album/pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink(photo, home / "top-link.jpg");
    ASSERT_EQ(::mkfifo((home / "top-pipe").c_str(), 0600), 0);
    const std::string notes = file("notes.pdf");

    const UploadInputs inputs =
        collect({home / "album", home / "top-link.jpg", home / "missing.jpg", home / "top-pipe", notes});
    EXPECT_EQ(inputs.photoPaths, (std::vector<std::string>{photo, home / "top-link.jpg", home / "missing.jpg",
                                                           home / "top-pipe", notes}));
    EXPECT_TRUE(inputs.videoPaths.empty());
    EXPECT_TRUE(inputs.sidecarPaths.empty());
    // Only the regular files count: p.jpg inside the album and notes.pdf.
    EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(CollectedInputs, TheSameFileAddedTwiceCountsOnce) {
    const std::string photo = file("photo.jpg");
    const fs::path before = fs::current_path();
    fs::current_path(home.path());
    const UploadInputs inputs = collect({"photo.jpg", "./photo.jpg", "sub/../photo.jpg"});
    fs::current_path(before);
    EXPECT_EQ(inputs.photoPaths, (std::vector<std::string>{photo}));
    EXPECT_EQ(reported, (std::vector<std::int64_t>{1}));
}

// Root lists any folder whatever its mode, so the collection runs in a child process that has
// given root up; it sends back the photo paths, one a line, and then the last count.
std::vector<std::string> collectWithoutRoot(const std::vector<std::string>& paths) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {"no pipe"};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        std::int64_t last = 0;
        const UploadInputs inputs = collectUploadInputs(paths, [&](std::int64_t count) { last = count; });
        std::string text;
        for (const std::string& path : inputs.photoPaths) {
            text += path + "\n";
        }
        text += "count " + std::to_string(last) + "\n";
        const bool written = ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST_F(CollectedInputs, AFolderThatCannotBeListedGoesOnAsItsOwnPath) {
    file("shoot/locked/a.jpg");
    file("shoot/z.jpg");
    const std::string locked = home / "shoot/locked";
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                     fs::perms::group_read | fs::perms::group_exec);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const auto lines = collectWithoutRoot({locked, home / "shoot"});
    ::chmod(locked.c_str(), 0700);
    // The photo half walks it again and tells the user that the folder could not be read; the
    // same holds for one inside a walked folder.
    EXPECT_EQ(lines, (std::vector<std::string>{locked, locked, home / "shoot/z.jpg", "count 1"}));
}

TEST(UploadExtensions, ClassifyByTheLastExtensionOfTheName) {
    EXPECT_TRUE(isVideoPath("/a/CLIP.MOV"));
    EXPECT_FALSE(isVideoPath("/a/.mov"));
    EXPECT_FALSE(isVideoPath("/a/archive.mov.zip"));
    EXPECT_TRUE(isVideoPath("/a/b.c/clip.webm"));
    EXPECT_TRUE(isSidecarPath("/a/IMG_0001.XMP"));
    EXPECT_FALSE(isSidecarPath("/a/notes"));
    EXPECT_FALSE(isSidecarPath("/a.xmp/notes"));
}

TEST(UploadExtensions, DialogListsPhotosThenVideos) {
    const auto& all = uploadDialogExtensions();
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(all.front(), "jpg");
    EXPECT_EQ(all[21], "x3f");
    EXPECT_EQ(all[22], "3gp");
    EXPECT_EQ(all.back(), "webm");
}

} // namespace
