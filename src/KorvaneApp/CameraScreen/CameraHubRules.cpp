/*
 * Supplies the hub page's fixed card table, its header and badge texts, and the test for whether
 * its column must be built again. The functions keep no state of their own: the page passes in
 * what it showed last.
 */
#include "KorvaneApp/CameraScreen/CameraHubRules.h"

#include "KorvaneApp/CameraScreen/CameraPresentation.h"

namespace korvane::CameraHubRules {

const std::array<Card, 5>& cards() {
    // The views point at string literals, which last as long as the program.
    static const std::array<Card, 5> table{{
        {CameraRoute::live(), "Live View", "Frame, focus, and shoot", "video"},
        {CameraRoute::settings(), "Shooting Settings", "Exposure, focus, colour, and movie options",
         "slider.horizontal.3"},
        {CameraRoute::info(), "Camera Info", "Battery, storage, and temperature", "info.circle"},
        {CameraRoute::controls(), "Camera Controls", "Owner details, clock, and card tools", "gearshape.2"},
        {CameraRoute::album({}), "Album", "Browse and save photos on the card", "photo.on.rectangle"},
    }};
    return table;
}

std::string title(const CameraDeviceSummary& camera) {
    return camera.model.value_or("Camera");
}

std::string subtitle(const CameraDeviceSummary& camera) {
    // Without a lens, host "cam" and port 8080 give "No lens reported · cam:8080".
    return camera.lens.value_or("No lens reported") + " \u00B7 " + camera.host + ":" +
           std::to_string(camera.port);
}

std::string batteryLabel(const std::string& level) {
    return "Battery " + CameraPresentation::batteryText(level);
}

bool needsRebuild(const std::optional<Shown>& shown, const CameraState& state) {
    // Nothing shown yet counts as a difference, even when the state has no camera.
    return !shown || shown->first != state.camera || shown->second != state.batteryLevel;
}

} // namespace korvane::CameraHubRules
