#include "Text/PathExtension.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

using namespace korvane;

TEST(PathExtension, FollowsFilePathRules) {
    struct Case {
        std::string_view path;
        std::optional<std::string_view> extension;
        std::string_view lowercased;
    };
    const Case cases[] = {
        {"/Pictures/IMG_0001.HEIC", "HEIC", "heic"},
        {"IMG_0001.jpg", "jpg", "jpg"},
        {"/a/archive.tar.gz", "gz", "gz"},
        {"/a/clip.MOV/", "MOV", "mov"},          // slashes at the end are left aside
        {"/a.d/README", std::nullopt, ""},       // a dot in a folder's name is not the file's
        {"/home/me/.profile", std::nullopt, ""}, // a name that only begins with a dot has none
        {".HEIC", std::nullopt, ""},
        {"..", std::nullopt, ""},
        {"/a/..", std::nullopt, ""},
        {".", std::nullopt, ""},
        {"/a/photo.", "", ""},
        {"/", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"noextension", std::nullopt, ""},
        {"/a/.hidden.JPG", "JPG", "jpg"},
        {"/a/b.dir/", "dir", "dir"},
        {"C:\\videos\\clip.mp4", "mp4", "mp4"}, // only "/" parts a path here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(Text::lowercasedPathExtension(c.path), c.lowercased) << c.path;
    }
}
