/*
 * Turns library entities, references and status words into what is drawn: picture sources, badge
 * and label keys, symbol names, and formatted dates and lengths. The functions share no state and
 * can be called in any order. Picture sources are built in ImageSource::from and dates in
 * formatDate, so a missing value is handled in one place for each. Input with nothing to show
 * gives an empty optional or a hidden badge, not an error.
 */
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"

#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/json/SecondsSince1970.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/ASCIICase.h"
#include "Text/TimeZone.h"

#include <cmath>
#include <cstdio>

namespace korvane::ChatEntityPresentation {

namespace {

// The upper bound lies just under the largest 64-bit integer, about 9.22e18, past which llround
// has no defined result.
std::optional<std::int64_t> roundedSide(std::optional<double> side) {
    // Beyond what the integer holds there is no pixel size to speak of.
    if (!side || !std::isfinite(*side) || !(*side > 0) || *side >= 9.2e18) {
        return std::nullopt;
    }
    return std::llround(*side);
}

// 0 counts as no time, while times before 1970 are negative and pass.
bool isUsableTime(std::optional<double> seconds) {
    return seconds && std::isfinite(*seconds) && *seconds != 0;
}

} // namespace

// A rotation passed in wins even when it is 0, which lets a caller cancel the turn stored with the
// picture.
ImageSource ImageSource::from(const AssistantEntityImage& image, std::optional<std::int64_t> rotation) {
    return {image.url, image.blurhash, image.width, image.height,
            rotation.value_or(image.rotation.value_or(0))};
}

bool ImageSource::isQuarterTurn() const noexcept {
    // The remainder takes the sign of the dividend, so both signs are tested: 450 gives 90, -270
    // gives -90, and 180 gives 0.
    return rotation % 180 == 90 || rotation % 180 == -90;
}

std::optional<std::int64_t> ImageSource::pixelWidth() const noexcept {
    return roundedSide(width);
}

std::optional<std::int64_t> ImageSource::pixelHeight() const noexcept {
    return roundedSide(height);
}

ImageSource imageSource(const PhotoEntity& photo) {
    // An edited picture has its turn baked in, and the thumbnail is made from it.
    std::int64_t rotation = photo.edited ? 0 : photo.thumbnail.rotation.value_or(photo.rotation);
    return ImageSource::from(photo.thumbnail, rotation);
}

ImageSource fullImageSource(const PhotoEntity& photo) {
    if (photo.edited) {
        return ImageSource::from(*photo.edited, 0);
    }
    // The rotation stored with the original image itself is not consulted: photo.rotation stands
    // in when originalRotation is missing.
    return ImageSource::from(photo.original, photo.originalRotation.value_or(photo.rotation));
}

AlbumActions albumActions(const AlbumEntity& album) {
    return {album.owned, AssistantEntity(album).contextRef().has_value()};
}

Visibility visibility(std::string_view text) {
    auto trimmed = trimmedNonEmpty(text);
    if (!trimmed) {
        return {};
    }
    // Lowercasing serves the comparison only: " SHARED " matches as shared, while an unknown
    // "Friends" is returned trimmed with its capital kept.
    std::string word = Text::asciiLowercased(*trimmed);
    if (word == "private") {
        return {Visibility::Case::known, "chat.entity.visibility.private", "lock", {}};
    }
    if (word == "protected" || word == "shared") {
        return {Visibility::Case::known, "chat.entity.visibility.protected", "person.2", {}};
    }
    if (word == "public") {
        return {Visibility::Case::known, "chat.entity.visibility.public", "globe", {}};
    }
    return {Visibility::Case::raw, {}, {}, *trimmed};
}

DreamStatus dreamStatus(std::string_view status) {
    auto trimmed = trimmedNonEmpty(status);
    if (!trimmed) {
        return {};
    }
    std::string word = Text::asciiLowercased(*trimmed);
    if (word == "pending") {
        return {DreamStatus::Case::pending, {}};
    }
    if (word == "failed") {
        return {DreamStatus::Case::failed, {}};
    }
    // A finished dream needs no badge, so these words give the hidden default, just as blank text
    // does.
    if (word == "completed" || word == "ready") {
        return {};
    }
    return {DreamStatus::Case::raw, *trimmed};
}

std::optional<std::string> DreamStatus::labelKey() const {
    switch (kind) {
    case Case::pending:
        return "chat.entity.dreamStatus.pending";
    case Case::failed:
        return "chat.entity.dreamStatus.failed";
    case Case::raw:
    case Case::hidden:
        break;
    }
    return std::nullopt;
}

RefLabel refLabel(const AssistantContextRefData& reference) {
    if (auto label = trimmedNonEmpty(reference.label)) {
        return {RefLabel::Case::text, *label, reference.kind};
    }
    if (reference.kind == AssistantEntityKind::person) {
        return {RefLabel::Case::unnamedPerson, {}, reference.kind};
    }
    return {RefLabel::Case::kind, {}, reference.kind};
}

std::string kindLabelKey(AssistantEntityKind kind) {
    return "chat.entity.kind." + std::string(rawValue(kind));
}

std::string kindSymbol(AssistantEntityKind kind) {
    switch (kind) {
    case AssistantEntityKind::photo:
        return "photo";
    case AssistantEntityKind::album:
        return "rectangle.stack";
    case AssistantEntityKind::place:
        return "mappin";
    case AssistantEntityKind::dream:
        return "sparkles";
    case AssistantEntityKind::person:
        return "person.crop.circle";
    case AssistantEntityKind::generatedImage:
        return "wand.and.stars";
    case AssistantEntityKind::video:
        return "play.rectangle";
    case AssistantEntityKind::article:
        return "doc.text";
    }
    return "photo";
}

std::optional<std::string> videoStatusKey(std::string_view status) {
    // The text is compared as received, without the trimming and case folding of dreamStatus, so
    // "Pending" gives none. The test also means that only these two words are ever joined into a
    // key.
    if (status == "pending" || status == "failed") {
        return "chat.entity.videoStatus." + std::string(status);
    }
    return std::nullopt;
}

std::optional<std::string> articleStatusKey(std::string_view status) {
    if (status == "draft" || status == "published") {
        return "chat.entity.articleStatus." + std::string(status);
    }
    return std::nullopt;
}

std::optional<std::string> durationText(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0) || *seconds >= 9.2e18) {
        return std::nullopt;
    }
    // Rounding comes before the choice of format and the split, so seconds carry over: 59.6 gives
    // "1:00" and 3599.5 gives "1:00:00", while 0.4 gives "0:00".
    long long s = std::llround(*seconds);
    char text[48];
    if (s < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s % 3600 / 60, s % 60);
    }
    return text;
}

std::optional<std::string> formatDate(std::optional<double> secondsSince1970, DatePrecision precision,
                                      const Text::Locale& locale, const Text::TimeZone& zone) {
    if (!isUsableTime(secondsSince1970)) {
        return std::nullopt;
    }
    return zone.formatted(dateFromSecondsSince1970(*secondsSince1970), locale,
                          precision == DatePrecision::day ? "yMMMd" : "yMMM");
}

std::optional<std::string> formatDateRange(std::optional<double> from, std::optional<double> to,
                                           const Text::Locale& locale, const Text::TimeZone& zone) {
    auto start = formatDate(from, DatePrecision::month, locale, zone);
    auto end = formatDate(to, DatePrecision::month, locale, zone);
    // The formatted texts are compared, not the times, so 3 and 28 March 2024 read as one month
    // while March 2024 and March 2025 stay a range. With one end missing the other stands alone,
    // and with both missing the result is empty.
    if (!start || !end || *start == *end) {
        return start ? start : end;
    }
    return *start + " \u2013 " + *end;
}

std::optional<std::string> photoSubtitle(const PhotoEntity& photo, const Text::Locale& locale,
                                         const Text::TimeZone& zone) {
    auto day = formatDate(photo.capturedAt, DatePrecision::day, locale, zone);
    if (day && photo.place) {
        return *day + " \u00b7 " + *photo.place;
    }
    // A day or place on its own is shown without the separator; with neither the result is empty.
    return day ? day : photo.place;
}

} // namespace korvane::ChatEntityPresentation
