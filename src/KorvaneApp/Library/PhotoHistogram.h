#pragma once

#include "Concurrency/Async.h"
#include "Imaging/Bitmap.h"

#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// How a picture's values spread: one entry a bin in each list, in 0 to 1, the fullest bin of all
// four lists being 1.
struct PhotoHistogram {
    std::vector<double> red;
    std::vector<double> green;
    std::vector<double> blue;
    std::vector<double> luma;
    bool operator==(const PhotoHistogram&) const = default;
};

// The histogram of a copy of the picture at most 128 pixels on its longer side, worked out off
// the main thread; none for an empty or malformed picture, no bins, or a cancelled caller.
Async<std::optional<PhotoHistogram>> computeHistogram(Bitmap picture, int bins);

// The size the picture is binned at: scaled down to 128 pixels on its longer side, never up, each
// side at least 1; none for a picture without area.
std::optional<std::pair<int, int>> histogramWorkingSize(int width, int height);

// The binning alone, of 4-byte pixels whose first three bytes are red, green and blue.
std::optional<PhotoHistogram> histogramOfPixels(const std::vector<std::uint8_t>& rgbx, int bins);

} // namespace korvane
