#pragma once

#include <cstddef>
#include <string>

namespace korvane::testing {

// The information a camera sends beside its live-view pictures, at its worst: `frames` AF frames,
// then a member nested `depth` deep, all in one unit (the 16 MB a unit may carry is not reached).
std::string liveViewInfoBomb(std::size_t depth = 1'000'000, std::size_t frames = 200'000);

} // namespace korvane::testing
