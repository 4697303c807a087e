#include "KorvaneTransfer/history/DerivedUploadLabel.h"
#include "KorvaneTransfer/history/UploadLabelWording.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvane;
using namespace std::chrono;

namespace {

const Text::Locale& en() {
    static const Text::Locale english = Text::Locale::named("en_US");
    return english;
}

DerivedUploadLabel derive(std::vector<std::string> paths, UploadPlatform platform = UploadPlatform::linux,
                          bool singleFolder = false) {
    return DerivedUploadLabel::derive(paths, platform, singleFolder, "C:", en());
}

TEST(DerivedUploadLabel, NamesTheCardFolderOrCommonParentOrCountsTheItems) {
    struct Case {
        std::vector<std::string> paths;
        UploadPlatform platform;
        bool singleFolder;
        DerivedUploadLabel expected;
    };
    const auto linux = UploadPlatform::linux;
    const auto darwin = UploadPlatform::darwin;
    const auto win32 = UploadPlatform::win32;
    for (const Case& c : std::vector<Case>{
             {{"/media/user/CARD_A/DCIM/100MEDIA/x.jpg"}, linux, false, {"CARD_A", UploadSource::card}},
             {{"/run/media/user/CARD_A/DCIM/100MEDIA/x.jpg"}, linux, false, {"CARD_A", UploadSource::card}},
             {{"/media/user/CARD_A/a.jpg", "/media/user/CARD_B/b.jpg"},
              linux,
              false,
              {"2 items", UploadSource::files}},
             {{"/media/user/CARD_A/x/a.jpg", "/home/u/x/b.jpg"},
              linux,
              false,
              {"2 items", UploadSource::files}},
             {{"/home/u/Trip/a.jpg", "/home/u/Trip/b.jpg", "/home/u/Trip/c.jpg"},
              linux,
              false,
              {"Trip", UploadSource::files}},
             {{"/home/u/Trip"}, linux, true, {"Trip", UploadSource::folder}},
             {{"/home/u/Trip/"}, linux, true, {"Trip", UploadSource::folder}},
             {{"/a.jpg", "/b.jpg"}, linux, false, {"2 items", UploadSource::files}},
             {{}, linux, false, {"0 items", UploadSource::files}},
             {{"/"}, linux, true, {"1 item", UploadSource::files}},
             {{"/Volumes/EOS_DIGITAL/DCIM/100CANON"}, darwin, true, {"EOS_DIGITAL", UploadSource::card}},
             {{"/Volumes/CARD"}, darwin, true, {"CARD", UploadSource::card}},
             {{"/Users/a/x.jpg", "/Users/b/y.jpg"}, darwin, false, {"2 items", UploadSource::files}},
             {{"E:\\DCIM\\100\\x.jpg"}, win32, false, {"Drive E:", UploadSource::card}},
             {{"e:/dcim/x.jpg"}, win32, false, {"Drive E:", UploadSource::card}},
             {{"E:"}, win32, true, {"Drive E:", UploadSource::card}},
             {{"E:\\"}, win32, true, {"Drive E:", UploadSource::card}},
             {{"E:\\Work\\a.jpg"}, win32, false, {"Work", UploadSource::files}},
             {{"c:\\DCIM\\a.jpg"}, win32, false, {"DCIM", UploadSource::files}},
             {{"\\\\srv\\share\\dir\\a.jpg"}, win32, false, {"dir", UploadSource::files}},
             {{"\\\\srv\\share\\a.jpg"}, win32, false, {"1 item", UploadSource::files}},
         }) {
        EXPECT_EQ(derive(c.paths, c.platform, c.singleFolder), c.expected)
            << (c.paths.empty() ? std::string("(none)") : c.paths.front());
    }
    // Counts follow the locale's grouping.
    std::vector<std::string> many;
    for (int i = 0; i < 1234; ++i) {
        many.push_back("/d" + std::to_string(i) + "/x.jpg");
    }
    EXPECT_EQ(derive(many).label, "1,234 items");
}

TEST(DerivedUploadLabel, PathRulesOfEachPlatform) {
    using namespace UploadPlatformPath;
    const auto win32 = UploadPlatform::win32;
    const auto linux = UploadPlatform::linux;
    struct Case {
        UploadPlatform platform;
        std::string path;
        std::size_t root;
        std::string base, dir;
    };
    for (const Case& c : std::vector<Case>{
             {linux, "", 0, "", "."},
             {linux, "a.jpg", 0, "a.jpg", "."},
             {linux, "/a.jpg", 1, "a.jpg", "/"},
             {UploadPlatform::darwin, "/Users/a//b.jpg", 1, "b.jpg", "/Users/a"},
             {linux, "/x/y//", 1, "y", "/x"},
             {linux, "a\\b", 0, "a\\b", "."},
             {win32, "C:", 2, "", "C:"},
             {win32, "C:x", 2, "x", "C:"},
             {win32, "C:\\a\\b", 3, "b", "C:\\a"},
             {win32, "\\a", 1, "a", "\\"},
             {win32, "\\\\srv", 1, "srv", "\\"},
             {win32, "\\\\srv\\share", 11, "", "\\\\srv\\share"},
             {win32, "\\\\srv\\share\\d\\f", 12, "f", "\\\\srv\\share\\d"},
             {win32, "//srv//x", 1, "x", "//srv"},
         }) {
        EXPECT_EQ(rootLength(c.platform, c.path), c.root) << c.path;
        EXPECT_EQ(basename(c.platform, c.path), c.base) << c.path;
        EXPECT_EQ(dirname(c.platform, c.path), c.dir) << c.path;
    }
}

TEST(DerivedUploadLabel, FirstCaptureNeedsAMatchFromTheStartAndAGroupThatTookPart) {
    EXPECT_EQ(DerivedUploadLabel::firstCapture("a(b)", "abc"), std::optional<std::string>("b"));
    EXPECT_EQ(DerivedUploadLabel::firstCapture("b(c)", "abc"), std::nullopt);
    EXPECT_EQ(DerivedUploadLabel::firstCapture("ab", "abc"), std::nullopt);
    EXPECT_EQ(DerivedUploadLabel::firstCapture("a(x)?", "abc"), std::nullopt);
    EXPECT_EQ(DerivedUploadLabel::firstCapture("a(", "abc"), std::nullopt);
}

TEST(DerivedUploadLabel, AFolderIsADirectoryThatIsNoSymbolicLink) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("derived-label-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "dir");
    std::ofstream(root / "file") << "x";
    std::filesystem::create_directory_symlink(root / "dir", root / "link");
    EXPECT_TRUE(DerivedUploadLabel::isFolder((root / "dir").string()));
    EXPECT_TRUE(DerivedUploadLabel::isFolder((root / "dir" / ".." / "dir").string()));
    EXPECT_FALSE(DerivedUploadLabel::isFolder((root / "file").string()));
    EXPECT_FALSE(DerivedUploadLabel::isFolder((root / "link").string()));
    EXPECT_FALSE(DerivedUploadLabel::isFolder((root / "none").string()));
    std::filesystem::remove_all(root);
}

TEST(UploadLabelWording, BatchLabels) {
    EXPECT_EQ(UploadLabelWording::itemCount(1, en()), "1 item");
    EXPECT_EQ(UploadLabelWording::itemCount(0, en()), "0 items");
    EXPECT_EQ(UploadLabelWording::labelWithMore("Trip", 0, en()), "Trip");
    EXPECT_EQ(UploadLabelWording::labelWithMore("Trip", 3, en()), "Trip + 3 more");
    EXPECT_EQ(UploadLabelWording::driveLabel('e'), "Drive E:");
    const sys_days march1 = year{2026} / March / 1;
    EXPECT_EQ(UploadLabelWording::defaultLabel(march1 + hours(12), Text::TimeZone::utc()), "Upload on 1 Mar");
    // The day is the zone's: 23:30 UTC on the last of February is already 1 March in Berlin.
    auto berlin = Text::TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    EXPECT_EQ(UploadLabelWording::defaultLabel(march1 - minutes(30), *berlin), "Upload on 1 Mar");
    EXPECT_EQ(UploadLabelWording::defaultLabel(march1 - minutes(30), Text::TimeZone::utc()),
              "Upload on 28 Feb");
}

} // namespace
