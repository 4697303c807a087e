/*
 * Works out the banner's height, the avatar's clickable area and the card texts as plain functions
 * that keep no state, so the views and the hit test share the same numbers.
 */
#include "KorvaneApp/ProfileScreen/ProfileCardRules.h"

#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Text.h"

#include <algorithm>

namespace korvane::ProfileCardRules {

double bannerHeight(double cardWidth) {
    // 0.3125 is 1 / 3.2. A card 600 wide gets 187.5; below 460.8 the minimum of 144 applies.
    return std::max(144.0, 0.3125 * cardWidth);
}

QRectF badgeFrame(const QRectF& avatarBounds) {
    return QRectF(avatarBounds.right() - badgeInset - badgeSide,
                  avatarBounds.bottom() - badgeInset - badgeSide, badgeSide, badgeSide);
}

bool avatarTakesPoint(const QPointF& point, const QRectF& avatarBounds) {
    if (badgeFrame(avatarBounds).contains(point)) {
        return true;
    }
    const double rx = avatarBounds.width() / 2;
    const double ry = avatarBounds.height() / 2;
    if (rx <= 0 || ry <= 0) {
        return false;
    }
    const double dx = (point.x() - avatarBounds.center().x()) / rx;
    const double dy = (point.y() - avatarBounds.center().y()) / ry;
    // Offsets are measured in radii, so the edge is at 1 and counts as a hit. In a 112 square the
    // corner (0, 0) gives 1 + 1 = 2 and misses.
    return dx * dx + dy * dy <= 1;
}

std::string planPillText(const std::optional<std::string>& tier) {
    return Text::titleCased((tier ? *tier : std::string("free")) + " plan");
}

std::optional<std::string> memoryDateText(const std::optional<std::chrono::system_clock::time_point>& date,
                                          const Text::TimeZone& zone, const Text::Locale& locale) {
    if (!date) {
        return std::nullopt;
    }
    return "Updated " + DisplayFormat::formatNumericDate(*date, zone, locale);
}

} // namespace korvane::ProfileCardRules
