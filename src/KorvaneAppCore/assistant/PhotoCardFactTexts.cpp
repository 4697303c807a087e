/*
 * Builds the short texts that go with a photo card: a one-line summary, a capture time and a
 * file-type label. The summary gathers the facts that are present into a list of slots and then
 * joins them, calling the capture-time function for its last slot. The file-type label is worked
 * out on its own. An absent fact takes no slot, so no separator or placeholder stands for it.
 */
#include "KorvaneAppCore/assistant/PhotoCardFactTexts.h"

#include "KorvaneAppCore/assistant/ChatPictureStrings.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "Text/Locale.h"
#include "Text/Text.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace korvane {

std::string photoCardSummaryLine(const PhotoCardFacts& facts, const Text::TimeZone& zone) {
    // The title takes the first slot without a check, so the list is never empty and front() below
    // is valid even for a photo with no other facts.
    std::vector<std::string> slots{facts.title};
    const auto keep = [&slots](const std::optional<std::string>& text) {
        if (text) {
            slots.push_back(*text);
        }
    };
    keep(facts.filename);
    if (facts.rating >= 1) {
        slots.push_back(TobrinTexts::format(ChatPhotoCardStrings::rating, {facts.rating}));
    }
    if (!facts.exposure.isEmpty()) {
        slots.push_back(facts.exposure.summary());
    }
    keep(facts.cameraLine());
    keep(facts.place);
    keep(photoCardDateTime(facts.capturedAt, zone));
    std::string line = slots.front();
    for (std::size_t i = 1; i < slots.size(); ++i) {
        line += ", " + slots[i];
    }
    return line;
}

std::optional<std::string> photoCardDateTime(std::optional<double> secondsSince1970,
                                             const Text::TimeZone& zone) {
    if (!secondsSince1970 || !std::isfinite(*secondsSince1970) || *secondsSince1970 <= 0) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const auto instant =
        system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(*secondsSince1970)));
    static const auto english = Text::Locale::named("en_US");
    return zone.formatted(instant, english, "yMMMdjm");
}

std::optional<std::string> fileTypeLabel(std::string_view mimeType,
                                         const std::optional<std::string>& filename) {
    static constexpr std::pair<std::string_view, std::string_view> known[] = {
        {"image/jpeg", "JPEG"}, {"image/jpg", "JPEG"},  {"image/png", "PNG"},
        {"image/webp", "WEBP"}, {"image/gif", "GIF"},   {"image/heic", "HEIC"},
        {"image/heif", "HEIF"}, {"image/avif", "AVIF"}, {"application/pdf", "PDF"},
    };
    // The table holds lower-case types and the comparison is exact, so "IMAGE/PNG" must be lowered
    // first to match.
    const auto lowered = Text::lowercased(mimeType);
    for (const auto& [type, label] : known) {
        if (lowered == type) {
            return std::string(label);
        }
    }
    if (!filename) {
        return std::nullopt;
    }
    // The last dot counts: "trip.tar.gz" gives "gz". A name ending in a dot gives an empty
    // extension, which the length check below rejects.
    const auto dot = filename->rfind('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    const std::string_view extension = std::string_view(*filename).substr(dot + 1);
    // Counted in graphemes rather than bytes, so a letter stored in several bytes is one character
    // towards the limit of five.
    const auto characters = Text::graphemeCount(extension);
    if (characters < 1 || characters > 5) {
        return std::nullopt;
    }
    for (std::size_t offset = 0; offset < extension.size();) {
        const auto decoded = Text::decodeUTF8(extension, offset);
        if (!Text::isLetterMarkOrNumber(decoded.scalar)) {
            return std::nullopt;
        }
        offset += decoded.length;
    }
    return Text::uppercased(extension);
}

} // namespace korvane
