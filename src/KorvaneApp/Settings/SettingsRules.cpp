#include "KorvaneApp/Settings/SettingsRules.h"

#include "Text/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane::SettingsRules {

double pageHeight(double columnFittingHeight) {
    return std::min(std::ceil(columnFittingHeight + pageTopInset + pageBottomInset), maximumPageHeight);
}

std::optional<double> meterDrawnFraction(double fraction) {
    if (!(fraction > 0))
        return std::nullopt;
    return std::min(fraction, 1.0);
}

bool meterWarns(double fraction) {
    return fraction >= 0.9;
}

double meterFillWidth(double fraction, double width, double height) {
    auto drawn = meterDrawnFraction(fraction);
    if (!drawn)
        return 0;
    return std::max(*drawn * width, height);
}

std::string meterAccessibilityValue(double fraction) {
    const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    return std::to_string(static_cast<int>(std::lround(clamped * 100))) + " percent";
}

std::string byteCount(std::int64_t bytes, int unit) {
    if (bytes <= 0)
        return "Zero KB";
    if (bytes == 1)
        return "1 byte";
    if (bytes < unit)
        return std::to_string(bytes) + " bytes";
    static constexpr std::array<std::string_view, 5> units{"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / unit;
    std::size_t index = 0;
    while (value >= unit && index + 1 < units.size()) {
        value /= unit;
        ++index;
    }
    // Kilobytes and megabytes keep one decimal, larger units two; a zero tail is dropped.
    std::string text = Text::fixedDecimal(value, index < 2 ? 1 : 2);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text + " " + std::string(units[index]);
}

std::string logFilesSummary(std::size_t count, std::int64_t totalBytes) {
    if (count == 0)
        return "No log files yet.";
    return std::to_string(count) + (count == 1 ? " file, " : " files, ") + byteCount(totalBytes, 1024) +
           " total.";
}

} // namespace korvane::SettingsRules
