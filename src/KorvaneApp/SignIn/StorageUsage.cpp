#include "KorvaneApp/SignIn/StorageUsage.h"

#include "Text/NumberText.h"

#include <algorithm>
#include <cmath>

namespace korvane {

StorageUsage formatStorageUsage(std::int64_t used, std::int64_t total) {
    StorageUsage out;
    out.text = Text::byteCount(static_cast<double>(used));
    if (total >= 1) {
        out.text += " of " + Text::byteCount(static_cast<double>(total));
        const double fraction = double(used) / double(total);
        out.fraction = (std::isnan(fraction) || fraction < 0) ? 0 : std::min(fraction, 1.0);
    }
    out.text += " used";
    return out;
}

} // namespace korvane
