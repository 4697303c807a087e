/*
 * Checks the functions that turn camera data into the texts, percentages and list orders the
 * camera screens show. They are called with plain values, so no window or camera is needed. Those
 * that format by locale are given US English, which keeps the expected separators the same on any
 * machine. Many cases sit at the edges, where a value is missing, zero, negative or unreadable,
 * because there a text is shortened, replaced or left out.
 */
#include "KorvaneApp/CameraScreen/CameraPresentation.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace korvane;
namespace P = korvane::CameraPresentation;

namespace {

const Text::Locale english = Text::Locale::named("en_US");

TEST(CameraPresentationTest, FolderTextsCountAndPluralise) {
    EXPECT_EQ(P::emptyFolderText(CameraAlbumFilter::photos, 0), "No photos in this folder.");
    // The number counts files the filter leaves out. At 0 the bracket is dropped, and 1 takes the
    // singular.
    EXPECT_EQ(P::emptyFolderText(CameraAlbumFilter::movies, 1),
              "No movies in this folder. (1 other file on this page)");
    EXPECT_EQ(P::emptyFolderText(CameraAlbumFilter::all, 2),
              "Nothing in this folder. (2 other files on this page)");
    // Zero gives no text at all rather than a line saying that 0 photos were saved.
    EXPECT_EQ(P::savedText(0), std::nullopt);
    EXPECT_EQ(P::savedText(1), "Saved 1 photo.");
    EXPECT_EQ(P::savedText(3), "Saved 3 photos.");
    EXPECT_EQ(P::deletedFolderText("100EOS5D", false), "Deleted folder 100EOS5D.");
    EXPECT_EQ(P::deletedFolderText("100EOS5D", true), "Deleted 100EOS5D except its protected files.");
}

TEST(CameraPresentationTest, FoldersAreListedOrdinaryFirstByNameDescendingAndTheChoiceFallsBackToTheFirst) {
    // The fields are id, name and a flag. The flagged "m" comes last whatever its name, and the
    // photos filter drops it, leaving four of the five.
    const std::vector<CameraAlbumDirectory> folders{
        {"a", "100CANON", false}, {"m", "100_0101", true},  {"b", "102CANON", false},
        {"c", "101canon", false}, {"d", "101CANON", false},
    };
    std::vector<std::string> ids;
    for (const auto& folder : P::visibleFolders(folders, CameraAlbumFilter::all)) {
        ids.push_back(folder.id);
    }
    // English collation orders "101canon" before "101CANON" (lower case first), so descending
    // puts the capitals first.
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "c", "a", "m"}));
    EXPECT_EQ(P::visibleFolders(folders, CameraAlbumFilter::photos).size(), 4u);
    EXPECT_TRUE(P::visibleFolders({{"m", "REEL", true}}, CameraAlbumFilter::photos).empty());

    // The fallback is the first folder of the list as passed, here "a", and not "b", which
    // visibleFolders would put first. A caller that wants the top of the visible list has to pass
    // that list. With no folders there is no choice, even when one was asked for.
    EXPECT_EQ(P::selectedFolder(std::string("c"), folders), "c");
    EXPECT_EQ(P::selectedFolder(std::string("gone"), folders), "a");
    EXPECT_EQ(P::selectedFolder(std::nullopt, folders), "a");
    EXPECT_EQ(P::selectedFolder(std::string("c"), {}), std::nullopt);
}

TEST(CameraPresentationTest, ByteAmountsStepBy1024AndStopAtTerabytes) {
    const std::int64_t tb = std::int64_t{1} << 40;
    struct Case {
        std::int64_t bytes;
        const char* text;
        const char* storage;
    };
    // The two texts differ in form: byteText groups digits and drops an empty fraction, while
    // storageByteText takes no locale, does not group and keeps one decimal from KB upwards.
    // Negative amounts read as 0 B, and 1024 TB stays in TB because there is no larger unit.
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {-5, "0 B", "0 B"},
        {512, "512 B", "512 B"},
        {1023, "1,023 B", "1023 B"},
        {1024, "1 KB", "1.0 KB"},
        {1536, "1.5 KB", "1.5 KB"},
        {tb * 1024, "1,024 TB", "1024.0 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::byteText(c.bytes, english), c.text) << c.bytes;
        EXPECT_EQ(P::storageByteText(c.bytes), c.storage) << c.bytes;
    }
}

TEST(CameraPresentationTest, TheSavingLineNeverCountsPastTheTotal) {
    CameraTransferState transfer;
    // With all 10 completed, the file after them would be number 11, so the count is held at the
    // total.
    transfer.total = 10;
    transfer.completed = 10;
    EXPECT_EQ(P::savingText(transfer, english), "Saving 10 of 10");
    EXPECT_EQ(P::currentFilePercent(transfer), std::nullopt);

    // Completed and failed files both count as done: 2 + 1 = 3, so the current file is the fourth.
    // Its 1536 of 3072 bytes make 50 percent.
    transfer.completed = 2;
    transfer.failed = 1;
    transfer.current = CameraTransferState::Current{"IMG_0004.JPG", 1536, 3072};
    EXPECT_EQ(P::savingText(transfer, english), "Saving 4 of 10 \u00B7 IMG_0004.JPG \u00B7 1.5 KB of 3 KB");
    EXPECT_EQ(P::currentFilePercent(transfer), 50);
    // 1 of 200 bytes is 0.5 percent, which becomes 1.
    transfer.current->receivedBytes = 1;
    transfer.current->totalBytes = 200;
    EXPECT_EQ(P::currentFilePercent(transfer), 1) << "halves round away from zero";

    // A total of 0 stands for an unknown size: the line gives just the bytes received, and there
    // is no percentage, which would divide by zero.
    transfer.current->totalBytes = 0;
    EXPECT_EQ(P::savingText(transfer, english), "Saving 4 of 10 \u00B7 IMG_0004.JPG \u00B7 1 B");
    EXPECT_EQ(P::currentFilePercent(transfer), std::nullopt);
}

TEST(CameraPresentationTest, ShortTexts) {
    struct Port {
        bool https;
        const char* typed;
        const char* shown;
    };
    // Switching the scheme replaces a port only if it is the other scheme's default: 8080 becomes
    // 443 with https on, and 443 becomes 8080 with it off. A port of the user's own, such as 8443,
    // and an empty field are left alone.
    for (const auto& c : {Port{true, "8080", "443"}, Port{false, "443", "8080"}, Port{true, "443", "443"},
                          Port{true, "8443", "8443"}, Port{false, "8443", "8443"}, Port{false, "", ""}}) {
        EXPECT_EQ(P::portFor(c.https, c.typed), c.shown) << c.typed;
    }

    EXPECT_EQ(P::batteryText("50"), "50%");
    // Text that is not a number just gets a capital first letter, and that holds beyond ASCII, as
    // the accented case below shows.
    EXPECT_EQ(P::batteryText("half"), "Half");
    EXPECT_EQ(P::batteryText(""), "");
    EXPECT_EQ(P::batteryText("\u0665\u0660"), "\u0665\u0660") << "Arabic-Indic digits get no %";
    EXPECT_EQ(P::batteryText("\u00E9puis\u00E9"), "\u00C9puis\u00E9");

    // The whole text has to read as a number from 1 to 5; otherwise there are no stars. A plus
    // sign and a leading zero are accepted, a leading space is not, and a number too large to hold
    // gives 0 as well.
    for (const auto& [rating, stars] :
         std::vector<std::pair<std::optional<std::string>, int>>{{std::nullopt, 0},
                                                                 {"off", 0},
                                                                 {"0", 0},
                                                                 {"6", 0},
                                                                 {" 3", 0},
                                                                 {"3", 3},
                                                                 {"+3", 3},
                                                                 {"-3", 0},
                                                                 {"05", 5},
                                                                 {"99999999999999999999", 0}}) {
        EXPECT_EQ(P::starRating(rating), stars) << rating.value_or("(none)");
    }

    // Hours appear from 3600 seconds on, and only then are the minutes padded: 3723 is 3600 + 2 *
    // 60 + 3, written 1:02:03.
    EXPECT_EQ(P::durationText(59), "0:59");
    EXPECT_EQ(P::durationText(307), "5:07");
    EXPECT_EQ(P::durationText(3599), "59:59");
    EXPECT_EQ(P::durationText(3600), "1:00:00");
    EXPECT_EQ(P::durationText(3723), "1:02:03");

    EXPECT_EQ(P::qualityText("none"), "Off");
    EXPECT_EQ(P::qualityText("raw"), "RAW");
    EXPECT_EQ(P::qualityText("craw"), "C-RAW");
    EXPECT_EQ(P::qualityText("large_fine"), "Large fine");
    EXPECT_EQ(P::qualityText("small_2_fine"), "Small 2 fine");
    // Each underscore becomes a space of its own, so two in a row leave two spaces.
    EXPECT_EQ(P::qualityText("a__b"), "A  b");

    // Without a verdict the other two values are ignored. With flicker found, the frequency and
    // then the shutter value are added as far as they are known.
    EXPECT_EQ(P::flickerResultText(std::nullopt, std::string("100"), std::string("1/100")), "No result");
    EXPECT_EQ(P::flickerResultText(false, std::nullopt, std::nullopt), "No flicker");
    EXPECT_EQ(P::flickerResultText(true, std::string("100"), std::string("1/100")),
              "Flicker 100 Hz \u2192 Tv 1/100");
    EXPECT_EQ(P::flickerResultText(true, std::string("120"), std::nullopt), "Flicker 120 Hz");
    EXPECT_EQ(P::flickerResultText(true, std::nullopt, std::nullopt), "Flicker");
}

TEST(CameraPresentationTest, PowerZoomAndCardFacts) {
    CameraPowerZoomStatus zoom;
    // A location of "none" and a good battery add nothing, so the switch position stands alone.
    zoom.switchPosition = "pz";
    zoom.location = "none";
    zoom.batteryOk = true;
    EXPECT_EQ(P::powerZoomSummary(zoom), "Power (PZ)");
    zoom.switchPosition = "mz";
    zoom.location = "tele";
    zoom.temperature = "warn";
    zoom.batteryOk = false;
    EXPECT_EQ(P::powerZoomSummary(zoom), "Manual (MZ) \u00B7 tele \u00B7 Hot \u00B7 Battery low");

    CameraStorageSummary card{"card1", 1000, 270, 3, std::nullopt};
    // Used space is (1000 - 270) / 1000, or 73 percent. It is not held to 0 to 100: with 1200 free
    // it comes to -20, so whoever draws it must expect values outside that range. A size of 0 or a
    // missing free amount gives no percentage.
    EXPECT_EQ(P::usedPercent(card), 73);
    card.freeSizeBytes = 1200;
    EXPECT_EQ(P::usedPercent(card), -20) << "free larger than the card";
    card.maxSizeBytes = 0;
    EXPECT_EQ(P::usedPercent(card), std::nullopt);
    card.maxSizeBytes = 1000;
    card.freeSizeBytes.reset();
    EXPECT_EQ(P::usedPercent(card), std::nullopt);
}

TEST(CameraPresentationTest, EndpointsGroupByTheirFirstSegmentInOrderOfAppearance) {
    const std::vector<CameraEndpointSummary> endpoints{
        {"/ccapi/ver100/shooting/settings", {"GET"}, {"ver100"}},
        {"functions/beep", {"GET", "PUT"}, {"ver100"}},
        {"/ccapi/ver110/devicestatus", {"GET"}, {"ver110"}},
        {"//", {"GET"}, {}},
    };
    // Leading slashes do not count as a segment. The third endpoint joins the first under "ccapi"
    // although "functions" stands between them, and that group keeps its earlier place.
    const auto groups = P::endpointGroups(endpoints);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, "ccapi");
    EXPECT_EQ(groups[0].second, (std::vector{endpoints[0], endpoints[2]}));
    EXPECT_EQ(groups[1].first, "functions");
    EXPECT_EQ(groups[2].first, "//") << "a path without a segment is its own group";
}

TEST(CameraPresentationTest, AFileIsSummedUpAndBadged) {
    CameraContentDetail detail;
    EXPECT_EQ(P::fileSummary(detail, english), std::nullopt);
    EXPECT_TRUE(P::fileBadges(detail).empty());
    // The summary joins only the facts that are set; the 65 seconds read 1:05, and the capture
    // time is passed on as the camera wrote it.
    detail.sizeBytes = 1536;
    detail.durationSeconds = 65;
    detail.capturedAt = "2026:12:29 10:00:00";
    EXPECT_EQ(P::fileSummary(detail, english), "1.5 KB \u00B7 1:05 \u00B7 2026:12:29 10:00:00");
    detail.rotation = 90;
    detail.isProtected = true;
    detail.archived = true;
    detail.hdr = "on";
    EXPECT_EQ(P::fileBadges(detail), (std::vector<std::string>{"90\u00B0", "Protected", "Archived", "ON"}));
    // A rotation of 0 and an HDR of "off" are set but say nothing worth a badge, so they are left
    // out like missing values.
    detail.rotation = 0;
    detail.hdr = "off";
    EXPECT_EQ(P::fileBadges(detail), (std::vector<std::string>{"Protected", "Archived"}));
}

} // namespace
