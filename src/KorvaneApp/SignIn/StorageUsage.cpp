/*
 * Builds the usage sentence left to right, with the meter's fraction alongside.
 */
#include "KorvaneApp/SignIn/StorageUsage.h"

#include "Text/ByteCountText.h"

#include <algorithm>
#include <cmath>

namespace korvane {

StorageUsage formatStorageUsage(std::int64_t used, std::int64_t total) {
    StorageUsage out;
    out.text = Text::fileByteCount(used);
    // A zero or negative total leaves the fraction 0.
    if (total >= 1) {
        out.text += " of " + Text::fileByteCount(total);
        const double fraction = double(used) / double(total);
        // 6 used of 5 gives 1.2, capped to 1.
        out.fraction = (std::isnan(fraction) || fraction < 0) ? 0 : std::min(fraction, 1.0);
    }
    out.text += " used";
    return out;
}

} // namespace korvane
