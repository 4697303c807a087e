#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// How far the preparation of one video has come, in this order.
enum class DesktopVideoPreparationPhase { probing, thumbnail, audio };

std::string_view rawValue(DesktopVideoPreparationPhase phase);

} // namespace korvane
