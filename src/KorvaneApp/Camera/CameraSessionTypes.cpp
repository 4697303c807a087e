/*
 * Ties each optional endpoint path to the flag it sets, and derives a camera's capabilities by
 * asking a caller's predicate about one path after another. The table is the single place where
 * flag and path meet, so derive needs no code per flag.
 */
#include "KorvaneApp/Camera/CameraSessionTypes.h"

namespace korvane {

const std::array<CameraCapabilities::Row, 19>& CameraCapabilities::endpointPaths() noexcept {
    // A new flag needs its member, its row and the size 19 raised wherever it is written. A size
    // larger than the number of rows would leave a null member pointer, which derive would then
    // write through.
    static constexpr std::array<Row, 19> rows{{
        {&CameraCapabilities::liveViewDetail, "shooting/liveview/scrolldetail"},
        {&CameraCapabilities::level, "shooting/liveview/angleinformation"},
        {&CameraCapabilities::afFramePosition, "shooting/liveview/afframeposition"},
        {&CameraCapabilities::clickWb, "shooting/liveview/clickwb"},
        {&CameraCapabilities::shutterManual, "shooting/control/shutterbutton/manual"},
        {&CameraCapabilities::record, "shooting/control/recbutton"},
        {&CameraCapabilities::movieMode, "shooting/control/moviemode"},
        {&CameraCapabilities::autofocus, "shooting/control/af"},
        {&CameraCapabilities::driveFocus, "shooting/control/drivefocus"},
        {&CameraCapabilities::zoom, "shooting/control/zoom"},
        {&CameraCapabilities::powerZoom, "shooting/control/powerzoom"},
        {&CameraCapabilities::powerZoomSettings, "shooting/settings/powerzoom"},
        {&CameraCapabilities::powerZoomStatus, "devicestatus/powerzoomstatus"},
        {&CameraCapabilities::flickerDetection, "shooting/control/flickerdetection"},
        {&CameraCapabilities::hfFlickerDetection, "shooting/control/hfflickerdetection"},
        {&CameraCapabilities::hfFlickerTv, "shooting/control/hfflickertv"},
        {&CameraCapabilities::modeDialOverride, "shooting/control/ignoreshootingmodedialmode"},
        {&CameraCapabilities::cardFormat, "functions/cardformat"},
        {&CameraCapabilities::sensorCleaning, "functions/sensorcleaning"},
    }};
    return rows;
}

CameraCapabilities CameraCapabilities::derive(const std::function<bool(std::string_view path)>& hasEndpoint) {
    CameraCapabilities capabilities;
    for (const auto& [flag, path] : endpointPaths()) {
        // If the predicate is true for "shooting/control/zoom" alone, zoom is set and powerZoom
        // stays false.
        capabilities.*flag = hasEndpoint(path);
    }
    return capabilities;
}

} // namespace korvane
