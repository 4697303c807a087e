#pragma once

#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "Text/Locale.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the information page's cards say; the page's widgets lay them out.
struct CameraMetric {
    std::string title;
    std::string value;
    std::optional<std::string> detail;

    bool operator==(const CameraMetric&) const = default;
};

// The cards of the camera's facts in the page's order (model, firmware, serial, lens, battery,
// temperature, shots remaining, movie time, clock, recording destination, connection), each only
// when it has a value, and last the power-zoom adapter's when one reports.
std::vector<CameraMetric> cameraMetrics(const CameraInfoData& info,
                                        const Text::Locale& locale = Text::Locale::current());

// Where pictures go: the card and the folder that are known, joined by " / ".
std::optional<std::string> cameraRecordingDestination(const CameraInfoData& info);

// One card of the camera: "card1 · Recording", "12.5 GB free" (an em dash when the camera does
// not say), how full it is and "N items" when known.
struct CameraStorageCard {
    std::string title;
    std::string value;
    std::optional<int> usedPercent;
    std::optional<std::string> items;

    bool operator==(const CameraStorageCard&) const = default;
};
CameraStorageCard cameraStorageCard(const CameraStorageSummary& storage, bool recording);
// Whether pictures go to that card.
bool isRecordingStorage(const CameraInfoData& info, const CameraStorageSummary& storage);

} // namespace korvane
