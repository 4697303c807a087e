#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// A journey's count line: "12 photos · 3 videos", the videos only when there is one or more.
namespace JourneyCountText {
std::string text(std::int64_t photoCount, std::int64_t videoCount);
}

} // namespace korvane
