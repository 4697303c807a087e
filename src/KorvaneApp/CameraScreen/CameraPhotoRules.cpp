/*
 * Turns a file's reported facts and the page's running actions into what the page draws and what
 * it sends. The functions keep no state, so equal inputs give equal stars, buttons and values.
 * Where the detail is missing, it counts as an unprotected, unarchived file that is not known to
 * be a movie.
 */
#include "KorvaneApp/CameraScreen/CameraPhotoRules.h"

#include "KorvaneApp/CameraScreen/CameraPresentation.h"

namespace korvane::CameraPhotoRules {

namespace {

bool isMovie(const std::optional<CameraContentDetail>& detail) {
    return detail && detail->kind == CameraMediaKind::movie;
}

} // namespace

std::vector<Star> stars(const std::optional<std::string>& rating, bool busy) {
    const int count = CameraPresentation::starRating(rating);
    std::vector<Star> result;
    // With a count of 3, stars 1 to 3 are filled and star 3 alone is selected; with a count of 0
    // no star is either.
    for (int number = 1; number <= 5; ++number) {
        result.push_back({.number = number,
                          .filled = number <= count,
                          .enabled = !busy,
                          .label = "Rate " + std::to_string(number) + (number == 1 ? " star" : " stars"),
                          .selected = number == count});
    }
    return result;
}

std::string ratingValue(int star, int count) {
    // While 3 stars show, pressing star 3 gives "off" and pressing star 2 gives "2".
    return star == count ? "off" : std::to_string(star);
}

int nextRotation(const std::optional<CameraContentDetail>& detail) {
    if (!detail || !detail->rotation) {
        return 90;
    }
    // A C++ remainder keeps the sign of its dividend, so 360 is added before the second one: 270
    // gives 0, and -180 gives -90 and then 270.
    return ((*detail->rotation + 90) % 360 + 360) % 360;
}

bool picturesMovie(const std::optional<CameraContentDetail>& detail, const std::string& contentId) {
    // The identifier can settle this before a detail has arrived.
    return isMovie(detail) || contentMediaKind(contentId) == CameraMediaKind::movie;
}

std::vector<CameraPictureKind> pictureKinds(bool movie) {
    if (movie) {
        return {CameraPictureKind::thumbnail};
    }
    return {CameraPictureKind::display, CameraPictureKind::thumbnail};
}

bool canPreview(const std::optional<CameraContentDetail>& detail, const Busy& busy) {
    return detail && !isMovie(detail) && !busy.previewing;
}

std::vector<ActionButton> actions(const std::optional<CameraContentDetail>& detail, const Busy& busy) {
    std::vector<ActionButton> row{
        {.action = Action::save, .title = "Save to computer", .symbol = "square.and.arrow.down"}};
    // Without a detail isMovie() is false, so both buttons are present from the start; Preview
    // stays disabled until the detail is there, while Rotate can already be pressed.
    if (!isMovie(detail)) {
        row.push_back({.action = Action::preview,
                       .title = busy.previewing ? "Preparing preview…" : "Preview",
                       .symbol = "eye",
                       .enabled = detail.has_value() && !busy.previewing});
        row.push_back({.action = Action::rotate,
                       .title = "Rotate",
                       .symbol = "rotate.right",
                       .enabled = !busy.rotating});
    }
    const bool isProtected = detail && detail->isProtected;
    row.push_back({.action = Action::protect,
                   .title = isProtected ? "Unprotect" : "Protect",
                   .symbol = "lock",
                   .enabled = !busy.protecting,
                   .on = isProtected});
    const bool archived = detail && detail->archived;
    row.push_back({.action = Action::archive,
                   .title = archived ? "Unarchive" : "Archive",
                   .symbol = "archivebox",
                   .enabled = !busy.archiving,
                   .on = archived});
    // These two depend on what the detail allows, so they are absent, not disabled, until it
    // arrives.
    if (detail && detail->canSetGps) {
        row.push_back({.action = Action::location, .title = "Set location…", .symbol = "mappin.and.ellipse"});
    }
    if (detail && detail->canSetXmp) {
        row.push_back({.action = Action::description, .title = "XMP description…", .symbol = "doc.text"});
    }
    return row;
}

bool nextProtection(const std::optional<CameraContentDetail>& detail) {
    return !(detail && detail->isProtected);
}

bool nextArchived(const std::optional<CameraContentDetail>& detail) {
    return !(detail && detail->archived);
}

} // namespace korvane::CameraPhotoRules
