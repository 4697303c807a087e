/*
 * Gives a pin its count, its accessibility label and its coordinate text, and hashes pins, covers
 * and photo items. The pin's kind decides which fields are used. The hashes at the end take in the
 * same fields that the defaulted equality in the header compares.
 */
#include "KorvaneApp/Spots/SpotPin.h"

#include "KorvaneCore/format/DisplayFormat.h"
#include "KorvaneCore/json/ValueHash.h"
#include "Text/Locale.h"

#include <cmath>
#include <cstdio>

namespace korvane {

std::int64_t SpotPin::tally() const {
    if (const auto* spot = std::get_if<Spot>(&kind)) {
        return spot->spotCount;
    }
    if (std::holds_alternative<Shots>(kind)) {
        return photoCount;
    }
    return 0;
}

std::string SpotPin::accessibilityLabel(bool selected, const Text::Locale& locale) const {
    std::string label = title;
    if (const auto* spot = std::get_if<Spot>(&kind)) {
        // A spot entry that merges nothing is described by its photos: "Lisbon" with spotCount 1
        // and three photos reads "Lisbon, 3 photos".
        if (spot->spotCount >= 2) {
            label += ", " + std::to_string(spot->spotCount) + " spots";
        } else {
            label += ", " + DisplayFormat::formatPhotoCount(photoCount, locale);
        }
    } else if (std::holds_alternative<Shots>(kind)) {
        label += ", " + DisplayFormat::formatPhotoCount(photoCount, locale);
    }
    if (selected) {
        label += ", selected";
    }
    return label;
}

std::string SpotPin::coordinateText(double latitude, double longitude) {
    // snprintf's %f would follow LC_NUMERIC, which Qt sets from the user's locale.
    const auto half = [](double value, const char* negative, const char* positive) {
        const double magnitude = std::fabs(value);
        // Rounding before the split lets a carry reach the degrees: 9.99996 becomes 100000
        // ten-thousandths and prints as 10.0000. Only integers go to snprintf, and %04lld keeps
        // leading zeros, so 380072 prints as 38.0072.
        const auto tenThousandths = static_cast<long long>(std::llround(magnitude * 10000));
        char text[64];
        std::snprintf(text, sizeof text, "%lld.%04lld° %s", tenThousandths / 10000, tenThousandths % 10000,
                      value < 0 ? negative : positive);
        return std::string(text);
    };
    return half(latitude, "S", "N") + ", " + half(longitude, "W", "E");
}

} // namespace korvane

std::size_t std::hash<korvane::SpotCover>::operator()(const korvane::SpotCover& cover) const noexcept {
    return korvane::hashValues(cover.url, cover.blurhash, cover.rotation, cover.aspect);
}

std::size_t std::hash<korvane::SpotPin>::operator()(const korvane::SpotPin& pin) const noexcept {
    // The variant index is mixed in because a dropped pin's kind has no field of its own to hash.
    std::size_t seed = korvane::hashValues(pin.id, pin.kind.index());
    if (const auto* spot = std::get_if<korvane::SpotPin::Spot>(&pin.kind)) {
        korvane::hashCombine(seed, spot->id, spot->spotCount);
    } else if (const auto* shots = std::get_if<korvane::SpotPin::Shots>(&pin.kind)) {
        korvane::hashCombine(seed, shots->cell);
    }
    korvane::hashCombine(seed, pin.coordinate, pin.bounds, pin.title, pin.place, pin.photoCount, pin.cover);
    return seed;
}

std::size_t std::hash<korvane::SpotPhotoItem>::operator()(const korvane::SpotPhotoItem& item) const noexcept {
    return korvane::hashValues(item.id, item.title, item.cover, item.isOwn);
}
