#pragma once

#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraContentPaths.h"

#include <optional>
#include <string>
#include <vector>

// What the camera's photo page shows and sends, as plain functions of the file's facts and of the
// page's running actions.
namespace korvane::CameraPhotoRules {

// The page's actions that run now; each turns its own controls off.
struct Busy {
    bool previewing = false;
    bool rotating = false;
    bool rating = false;
    bool protecting = false;
    bool archiving = false;
};

// One of the five rating stars.
struct Star {
    int number = 1;
    bool filled = false;
    bool enabled = true;
    std::string label;     // "Rate 1 star", "Rate 2 stars" …
    bool selected = false; // the star of the current rating
    bool operator==(const Star&) const = default;
};
std::vector<Star> stars(const std::optional<std::string>& rating, bool busy);
// What pressing star `star` sends while `count` stars show: the last filled star clears the
// rating ("off"), any other star sets its number.
std::string ratingValue(int star, int count);

// The angle Rotate writes: a quarter turn clockwise from what the camera last reported, 90 when
// it reported nothing.
int nextRotation(const std::optional<CameraContentDetail>& detail);

// Whether the file's picture is shown as a movie's: the detail says so, or the identifier names
// a movie type.
bool picturesMovie(const std::optional<CameraContentDetail>& detail, const std::string& contentId);
// The pictures asked for, in turn: the display picture then the thumbnail for a photo, only the
// thumbnail for a movie.
std::vector<CameraPictureKind> pictureKinds(bool movie);

// The buttons of the action row, before Delete.
enum class Action { save, preview, rotate, protect, archive, location, description };
struct ActionButton {
    Action action = Action::save;
    std::string title;
    std::string symbol;
    bool enabled = true;
    std::optional<bool> on; // the toggles' state
    bool operator==(const ActionButton&) const = default;
};
std::vector<ActionButton> actions(const std::optional<CameraContentDetail>& detail, const Busy& busy);
// Whether the photo may be previewed now.
bool canPreview(const std::optional<CameraContentDetail>& detail, const Busy& busy);

// The value the protection and archive toggles write: the opposite of what the camera reported,
// on without a detail.
bool nextProtection(const std::optional<CameraContentDetail>& detail);
bool nextArchived(const std::optional<CameraContentDetail>& detail);

} // namespace korvane::CameraPhotoRules
