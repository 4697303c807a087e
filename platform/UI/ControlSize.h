#pragma once

namespace korvane {

// The platform's control sizes; controls pick their metrics from them.
enum class ControlSize { regular, small, mini, large, extraLarge };

} // namespace korvane
