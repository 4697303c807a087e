#include "KorvaneApp/SignIn/StorageUsage.h"

#include "Text/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane {

namespace {

// Up to `decimals` decimals, without trailing zeros.
std::string trimmedDecimal(double value, int decimals) {
    std::string text = Text::fixedDecimal(value, decimals);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace

std::string formatByteCount(std::int64_t bytes) {
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr std::array<const char*, 5> units{"KB", "MB", "GB", "TB", "PB"};
    // Kilobytes are whole, megabytes carry one decimal, larger units two.
    static constexpr std::array<int, 5> decimals{0, 1, 2, 2, 2};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, decimals[unit]);
        if (std::round(value * scale) / scale < 1000)
            break;
        value /= 1000;
        ++unit;
    }
    return trimmedDecimal(value, decimals[unit]) + " " + units[unit];
}

StorageUsage formatStorageUsage(std::int64_t used, std::int64_t total) {
    StorageUsage out;
    out.text = formatByteCount(std::max<std::int64_t>(used, 0));
    if (total >= 1) {
        out.text += " of " + formatByteCount(total);
        const double fraction = double(used) / double(total);
        out.fraction = (std::isnan(fraction) || fraction < 0) ? 0 : std::min(fraction, 1.0);
    }
    out.text += " used";
    return out;
}

} // namespace korvane
