#pragma once

#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The live-view page's rules as plain functions: what a click on the picture does, how the zoom
// slider snaps, what the flicker controls show, and the small texts of the picture's badges.
namespace korvane {

// The text `offset` places from the first entry equal to `match`; none when `match` is not
// listed or the place lies outside the list (values never wrap).
std::optional<std::string> cameraChoiceNeighbour(const std::string& match,
                                                 const std::vector<std::string>& texts, int offset);

// What a click on the live-view picture asks of the camera.
enum class CameraPickAction { none, focusPoint, whiteBalance };

// White balance when preferred and offered; else the focus point when offered; else white
// balance when that alone is offered.
CameraPickAction cameraPickAction(const CameraCapabilities& capabilities,
                                  CameraPresentation::TapMode preference);
// The tap control's segment: 1 ("White balance") when the camera samples white balance and it is
// preferred or the focus point cannot be moved, else 0 ("Focus").
int cameraTapSegment(const CameraCapabilities& capabilities, CameraPresentation::TapMode preference);

// The zoom position a slider value snaps to: the nearest step from `min` (halves away from
// zero), a step of 1 when the range gives none; a step of zero or less does not snap and takes
// the nearest whole position.
std::int64_t cameraZoomSnap(double sliderValue, std::int64_t min, std::optional<std::int64_t> step);
// A zoom position reported in an event, its fraction dropped and held to the range of `int`;
// none for a value that is no number.
std::optional<std::int64_t> cameraEventZoom(const CameraValue& value);

// What the flicker controls are doing.
struct CameraFlickerFlags {
    bool hasAntiFlicker = false; // the shooting settings hold "antiflickershoot"
    bool detecting = false;
    bool scanning = false;
    bool cancelling = false;
    bool cancelled = false;
    bool nudging = false;
};

// What the flicker controls show for the camera's capabilities and their flags.
struct CameraFlickerView {
    bool flickerGroup = false;
    bool hfGroup = false;
    bool detectVisible = false;
    std::string detectTitle;
    bool detectEnabled = true;
    std::string hfTitle;
    bool hfEnabled = true;
    bool applyEnabled = true;
    bool nudgeVisible = false;
    bool nudgeEnabled = true;

    static CameraFlickerView of(const CameraCapabilities& capabilities, const CameraFlickerFlags& flags);
    bool operator==(const CameraFlickerView&) const = default;
};

// The level badge: "Level -2.5°", green while the roll is below a degree either way.
std::string cameraLevelText(double rollDegrees);
bool cameraIsLevel(double rollDegrees);

// A colour written as "#rrggbb" or "rgba(r, g, b, a)"; opaque white for anything else.
QColor cameraColor(const std::string& text);
// The colour of an AF frame by the camera's status.
std::string cameraAfFrameColor(const std::optional<std::int64_t>& status, bool selected);

} // namespace korvane
