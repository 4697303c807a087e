#pragma once

#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

// The hub page: the connected camera's name, lens and address, its battery, and a card per camera
// page. None of the cards depends on what the camera offers.
namespace CameraHubRules {

struct Card {
    CameraRoute route;
    std::string_view title;
    std::string_view detail;
    std::string_view symbol;
};
// Live View, Shooting Settings, Camera Info, Camera Controls, Album (of no particular card).
const std::array<Card, 5>& cards();

// The model name, else "Camera"; "<lens> · <host>:<port>" with "No lens reported" for no lens.
std::string title(const CameraDeviceSummary& camera);
std::string subtitle(const CameraDeviceSummary& camera);
// The badge's accessibility label: "Battery 80%".
std::string batteryLabel(const std::string& level);

// What the column was built from; it is built again only when either changed.
using Shown = std::pair<std::optional<CameraDeviceSummary>, std::optional<std::string>>;
bool needsRebuild(const std::optional<Shown>& shown, const CameraState& state);

} // namespace CameraHubRules

} // namespace korvane
