#include "KorvaneSFTP/connection/WritePlan.h"

#include <algorithm>

namespace korvane {

std::vector<WriteSlice> planWriteSlices(std::size_t chunkLength, int writeWindow) {
    constexpr std::size_t minimumSlice = 32'000;
    if (chunkLength == 0)
        return {};
    if (writeWindow < 2 || chunkLength <= minimumSlice)
        return {{0, chunkLength}};
    const std::size_t window = std::size_t(writeWindow);
    const std::size_t slice = std::max((chunkLength + window - 1) / window, minimumSlice);
    std::vector<WriteSlice> slices;
    for (std::size_t offset = 0; offset < chunkLength; offset += slice)
        slices.push_back({offset, std::min(slice, chunkLength - offset)});
    return slices;
}

} // namespace korvane
