/*
 * Checks the rules that decide what a camera photo's page offers: the star row, the next rotation,
 * whether a file is pictured as a movie, and the row of action buttons. The rules are called with
 * plain values and their results compared, so no window or camera takes part. Tests that need a
 * detail start from photo(), a bare still photo, and set on their own copy just the fields they
 * are about.
 */
#include "KorvaneApp/CameraScreen/CameraPhotoRules.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::CameraPhotoRules;

namespace {

CameraContentDetail photo() {
    return {.contentId = "id", .name = "IMG_0001.JPG", .kind = CameraMediaKind::photo};
}

TEST(CameraPhotoRules, TheLastFilledStarClearsTheRatingAndOthersSetTheirNumber) {
    const struct {
        std::optional<std::string> rating;
        int star;
        std::string sent;
    } cases[] = {
        {"3", 3, "off"}, {"3", 1, "1"},          {"3", 5, "5"}, {"5", 5, "off"},
        {"off", 1, "1"}, {std::nullopt, 2, "2"}, {"7", 1, "1"}, // not 1 to 5: five empty stars
    };
    // The filled count comes from stars() itself, so the two functions are checked as a pair: "3"
    // fills three stars, star 3 equals that count and sends "off", while star 1 sends "1".
    for (const auto& c : cases) {
        const std::vector<Star> shown = stars(c.rating, false);
        int count = 0;
        for (const Star& star : shown) {
            count += star.filled ? 1 : 0;
        }
        EXPECT_EQ(ratingValue(c.star, count), c.sent) << c.rating.value_or("none") << " star " << c.star;
    }
    const std::vector<Star> three = stars("3", true);
    ASSERT_EQ(three.size(), 5u);
    EXPECT_EQ(three[0].label, "Rate 1 star");
    EXPECT_EQ(three[1].label, "Rate 2 stars");
    // A rating of 3 fills stars 1 to 3 but selects the third alone. The true passed to stars()
    // disables the whole row.
    for (const Star& star : three) {
        EXPECT_EQ(star.filled, star.number <= 3);
        EXPECT_EQ(star.selected, star.number == 3);
        EXPECT_FALSE(star.enabled);
    }
}

TEST(CameraPhotoRules, RotationTurnsAQuarterClockwiseFromWhatTheCameraSaid) {
    const struct {
        std::optional<int> rotation;
        bool detail;
        int angle;
    } cases[] = {{270, true, 0},           {0, true, 90},
                 {90, true, 180},          {180, true, 270},
                 {std::nullopt, true, 90}, {std::nullopt, false, 90}};
    for (const auto& c : cases) {
        // No detail and a detail without a rotation both count as 0 and so give 90. A rotation of
        // 270 wraps round to 0 instead of reaching 360.
        std::optional<CameraContentDetail> detail;
        if (c.detail) {
            detail = photo();
            detail->rotation = c.rotation;
        }
        EXPECT_EQ(nextRotation(detail), c.angle) << c.rotation.value_or(-1) << " " << c.detail;
    }
}

TEST(CameraPhotoRules, TheMovieLookComesFromTheDetailOrTheName) {
    CameraContentDetail movie = photo();
    movie.kind = CameraMediaKind::movie;
    const struct {
        std::optional<CameraContentDetail> detail;
        std::string contentId;
        bool movie;
    } cases[] = {
        {std::nullopt, "/ccapi/ver110/contents/sd/100EMU/MVI_0003.MP4", true},
        {photo(), "/ccapi/ver110/contents/sd/100EMU/clip.mov", true}, // the name wins over a photo detail
        {photo(), "/ccapi/ver110/contents/sd/100EMU/A.CRM", true},
        {photo(), "/ccapi/ver110/contents/sd/100EMU/A.mxf", true},
        {photo(), "/ccapi/ver110/contents/sd/100EMU/A%2EMP4", true}, // decoded first
        {photo(), "/ccapi/ver110/contents/sd/100EMU/IMG_0001.JPG", false},
        {std::nullopt, "no-dot", false},
        {movie, "/ccapi/ver110/contents/sd/100EMU/IMG_0001.JPG", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picturesMovie(c.detail, c.contentId), c.movie) << c.contentId;
    }
    // The vectors compare in order, so the display picture has to come before the thumbnail.
    EXPECT_EQ(pictureKinds(false), (std::vector{CameraPictureKind::display, CameraPictureKind::thumbnail}));
    EXPECT_EQ(pictureKinds(true), (std::vector{CameraPictureKind::thumbnail}));
}

// Reduces a row to its actions in order, so that one comparison checks both which buttons are
// there and where they stand.
std::vector<Action> kinds(const std::vector<ActionButton>& row) {
    std::vector<Action> out;
    for (const ActionButton& button : row) {
        out.push_back(button.action);
    }
    return out;
}

TEST(CameraPhotoRules, TheActionRowFollowsTheFileAndTheRunningActions) {
    // While the detail loads: no preview yet, the toggles read off and write on.
    const std::vector<ActionButton> loading = actions(std::nullopt, {});
    // The indices used below rely on this order: 1 is preview, 3 is protect and 4 is archive.
    EXPECT_EQ(kinds(loading),
              (std::vector{Action::save, Action::preview, Action::rotate, Action::protect, Action::archive}));
    EXPECT_FALSE(loading[1].enabled);
    EXPECT_EQ(loading[3].title, "Protect");
    EXPECT_EQ(loading[3].on, false);
    EXPECT_EQ(loading[4].title, "Archive");
    EXPECT_TRUE(nextProtection(std::nullopt));
    EXPECT_TRUE(nextArchived(std::nullopt));

    CameraContentDetail kept = photo();
    kept.isProtected = true;
    kept.archived = true;
    kept.canSetGps = true;
    kept.canSetXmp = true;
    // The two canSet flags add location and description at the end of the row. Archiving is not
    // among the running actions, so its button stays enabled while the other three are held.
    const std::vector<ActionButton> all =
        actions(kept, {.previewing = true, .rotating = true, .protecting = true});
    EXPECT_EQ(kinds(all), (std::vector{Action::save, Action::preview, Action::rotate, Action::protect,
                                       Action::archive, Action::location, Action::description}));
    EXPECT_EQ(all[1].title, "Preparing preview…");
    EXPECT_FALSE(all[1].enabled);
    EXPECT_FALSE(all[2].enabled);
    EXPECT_EQ(all[3].title, "Unprotect");
    EXPECT_EQ(all[3].on, true);
    EXPECT_FALSE(all[3].enabled);
    EXPECT_EQ(all[4].title, "Unarchive");
    EXPECT_TRUE(all[4].enabled);
    // The next protection is the opposite of the present one, and a detail not yet read counts as
    // unprotected, which is why the same call gave true above.
    EXPECT_FALSE(nextProtection(kept));
    EXPECT_FALSE(canPreview(kept, {.previewing = true}));
    EXPECT_TRUE(canPreview(kept, {}));

    CameraContentDetail movie = photo();
    movie.kind = CameraMediaKind::movie;
    // A movie loses preview and rotate from the row, and canPreview refuses it even though nothing
    // is running.
    EXPECT_EQ(kinds(actions(movie, {})), (std::vector{Action::save, Action::protect, Action::archive}));
    EXPECT_FALSE(canPreview(movie, {}));
}

} // namespace
