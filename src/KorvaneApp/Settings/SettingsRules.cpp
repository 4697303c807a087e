/*
 * Works out the settings window's sizes and texts as pure functions of their arguments; the
 * meter's width builds on its drawn fraction.
 */
#include "KorvaneApp/Settings/SettingsRules.h"

#include "Text/ByteCountText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane::SettingsRules {

double pageHeight(double columnFittingHeight) {
    return std::min(std::ceil(columnFittingHeight + pageTopInset + pageBottomInset), maximumPageHeight);
}

std::optional<double> meterDrawnFraction(double fraction) {
    // Written as a negation so that not-a-number, which fails every comparison, also counts as
    // empty.
    if (!(fraction > 0)) {
        return std::nullopt;
    }
    return std::min(fraction, 1.0);
}

bool meterWarns(double fraction) {
    return fraction >= 0.9;
}

double meterFillWidth(double fraction, double width, double height) {
    auto drawn = meterDrawnFraction(fraction);
    if (!drawn) {
        return 0;
    }
    // At width 200 and height 6, a fraction of 0.01 gives 2 and is widened to 6.
    return std::max(*drawn * width, height);
}

std::string meterAccessibilityValue(double fraction) {
    // Not-a-number becomes 0 here, before rounding; 0.456 reads "46 percent" and 1.3 reads "100
    // percent".
    const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    return std::to_string(static_cast<int>(std::lround(clamped * 100))) + " percent";
}

std::string logFilesSummary(std::size_t count, std::int64_t totalBytes) {
    if (count == 0) {
        return "No log files yet.";
    }
    return std::to_string(count) + (count == 1 ? " file, " : " files, ") + Text::memoryByteCount(totalBytes) +
           " total.";
}

} // namespace korvane::SettingsRules
