#pragma once

#include <QPointF>
#include <QRectF>
#include <chrono>
#include <optional>
#include <string>

namespace korvane {

namespace Text {
class Locale;
class TimeZone;
} // namespace Text

// The geometry and texts of the profile's cards, without their views.
namespace ProfileCardRules {

// The card's corner radius, which its banner's top corners follow.
inline constexpr double cardCornerRadius = 22;
// The avatar's side, how far it reaches up into the banner, and its inset from the card's edge.
inline constexpr double avatarSide = 112;
inline constexpr double avatarOverlap = 48;
inline constexpr double cardInset = 32;
// The camera badge's side and its inset from the avatar's trailing and bottom edges.
inline constexpr double badgeSide = 30;
inline constexpr double badgeInset = 3;

// The banner's height for a card of this width: 3.2 : 1, never below 144 points.
double bannerHeight(double cardWidth);

// The camera badge's frame in an avatar of these bounds.
QRectF badgeFrame(const QRectF& avatarBounds);

// Whether a point (in the avatar's own coordinates) hits the avatar: inside the circle inscribed
// in its bounds, or on the camera badge, which may stand outside the circle.
bool avatarTakesPoint(const QPointF& point, const QRectF& avatarBounds);

// The plan pill's text: the tier and " plan", each word's first letter upper-cased and the rest
// kept as written ("pro" gives "Pro Plan"); an account without a tier has the free plan.
std::string planPillText(const std::optional<std::string>& tier);

// The memory card's date line: "Updated " and the day in numeric year, month and day; none
// without a date.
std::optional<std::string> memoryDateText(const std::optional<std::chrono::system_clock::time_point>& date,
                                          const Text::TimeZone& zone, const Text::Locale& locale);

} // namespace ProfileCardRules

} // namespace korvane
