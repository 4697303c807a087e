#pragma once

#include "KorvaneCore/assistant/AlbumEntity.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/assistant/AssistantEntityKind.h"
#include "KorvaneCore/assistant/PhotoEntity.h"
#include "KorvaneCore/json/ValueHash.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Text {
class Locale;
class TimeZone;
} // namespace korvane::Text

namespace korvane {

// How the assistant shows the library entities of its replies and the references of the
// composer: which picture is drawn and turned how far, how long a list is before it collapses, the
// badges, symbols and labels of kinds and statuses, and how dates and durations read. Texts are
// keys of the assistant's text table.
namespace ChatEntityPresentation {

inline constexpr std::int64_t photoLimit = 12;
inline constexpr std::int64_t albumLimit = 4;
inline constexpr std::int64_t placeLimit = 6;
inline constexpr std::int64_t personLimit = 6;
inline constexpr std::int64_t dreamLimit = 4;
inline constexpr std::int64_t videoLimit = 4;
inline constexpr std::int64_t articleLimit = 4;
// Generated pictures have no limit: all of them are shown.
inline constexpr double cardThumbnailSide = 56.0; // points

// A picture to draw, with the size the service reports and the turn to give it.
struct ImageSource {
    std::string url;
    std::optional<std::string> blurhash;
    std::optional<double> width;
    std::optional<double> height;
    std::int64_t rotation = 0; // degrees

    // The picture's own rotation unless one is given, else 0.
    static ImageSource from(const AssistantEntityImage& image,
                            std::optional<std::int64_t> rotation = std::nullopt);

    // Width and height swap on screen: 90, 270, -90, 450 …
    bool isQuarterTurn() const noexcept;
    // The side rounded (halves away from zero), when known and above 0.
    std::optional<std::int64_t> pixelWidth() const noexcept;
    std::optional<std::int64_t> pixelHeight() const noexcept;

    bool operator==(const ImageSource&) const = default;
};

// A list shown up to a limit until the user asks to see all of it.
struct Collapse {
    std::int64_t total = 0;
    std::int64_t limit = 0;
    bool expanded = false;

    // Negative counts are taken as 0.
    Collapse(std::int64_t total, std::int64_t limit, bool expanded)
        : total(std::max<std::int64_t>(total, 0))
        , limit(std::max<std::int64_t>(limit, 0))
        , expanded(expanded) {}

    std::int64_t visibleCount() const noexcept { return expanded ? total : std::min(total, limit); }
    // What a "show more" control offers.
    std::int64_t hiddenCount() const noexcept { return total - visibleCount(); }
    // The list may offer to show less.
    bool canCollapse() const noexcept { return expanded && total > limit; }
    template <class T> std::vector<T> visible(const std::vector<T>& items) const {
        auto count = std::min<std::size_t>(items.size(), static_cast<std::size_t>(visibleCount()));
        return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count)};
    }

    bool operator==(const Collapse&) const = default;
};

struct AlbumActions {
    bool opens = false;    // the card offers to open the journey
    bool attaches = false; // … and to attach it to the next message

    bool isEmpty() const noexcept { return !opens && !attaches; }
    bool operator==(const AlbumActions&) const = default;
};

// A journey's visibility badge: a known one with its text key and symbol, the service's own word,
// or none.
struct Visibility {
    enum class Case { known, raw, hidden };
    Case kind = Case::hidden;
    std::string key;         // `known`
    std::string systemImage; // `known`
    std::string text;        // `raw`

    bool operator==(const Visibility&) const = default;
};

struct DreamStatus {
    enum class Case { raw, pending, failed, hidden };
    Case kind = Case::hidden;
    std::string text; // `raw`: the service's own word, shown as it is

    // The badge's key for `pending` and `failed`; none otherwise.
    std::optional<std::string> labelKey() const;

    bool operator==(const DreamStatus&) const = default;
};

// What a reference chip is called: its own label, its kind's name, or "Unnamed person".
struct RefLabel {
    enum class Case { text, kind, unnamedPerson };
    Case label = Case::text;
    std::string text;                                            // `text`
    AssistantEntityKind entityKind = AssistantEntityKind::photo; // `kind`

    bool operator==(const RefLabel&) const = default;
};

enum class DatePrecision { month, day };

// A photo's tile in the grid and on cards: the thumbnail, unturned once the photo was edited.
ImageSource imageSource(const PhotoEntity& photo);
// The photo at full size: the edited picture, else the original with its own turn.
ImageSource fullImageSource(const PhotoEntity& photo);

AlbumActions albumActions(const AlbumEntity& album);
Visibility visibility(std::string_view visibility);
DreamStatus dreamStatus(std::string_view status);
RefLabel refLabel(const AssistantContextRefData& reference);

std::string kindLabelKey(AssistantEntityKind kind);
std::string kindSymbol(AssistantEntityKind kind);
// The statuses are compared exactly: only "pending" and "failed" for videos, "draft" and
// "published" for articles have a badge.
std::optional<std::string> videoStatusKey(std::string_view status);
std::optional<std::string> articleStatusKey(std::string_view status);

// "4:07" below an hour, "1:02:07" from an hour on, to the nearest second; none for a length that
// is unknown, not finite or not above 0.
std::optional<std::string> durationText(std::optional<double> seconds);
// The year and abbreviated month (and the day) in the locale's order, in the zone. None for a
// time that is missing, not finite or 0.
std::optional<std::string> formatDate(std::optional<double> secondsSince1970, DatePrecision precision,
                                      const Text::Locale& locale, const Text::TimeZone& zone);
// A journey's months, "Mar 2024 – May 2024", or one month when both ends share it.
std::optional<std::string> formatDateRange(std::optional<double> from, std::optional<double> to,
                                           const Text::Locale& locale, const Text::TimeZone& zone);
// The capture day and the place, joined by " · ".
std::optional<std::string> photoSubtitle(const PhotoEntity& photo, const Text::Locale& locale,
                                         const Text::TimeZone& zone);

} // namespace ChatEntityPresentation

} // namespace korvane

template <> struct std::hash<korvane::ChatEntityPresentation::ImageSource> {
    std::size_t operator()(const korvane::ChatEntityPresentation::ImageSource& v) const {
        return korvane::hashValues(v.url, v.blurhash, v.width, v.height, v.rotation);
    }
};
