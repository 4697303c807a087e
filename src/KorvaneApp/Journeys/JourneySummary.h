#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
}

using JourneyInstant = std::chrono::system_clock::time_point;

enum class JourneyVisibility { onlyYou, unlisted, everyone, secret };

// One place a journey passed through; any part may be empty.
struct JourneyPlace {
    std::string city;
    std::string state;
    std::string country;

    bool operator==(const JourneyPlace&) const = default;
    // The first of city, state and country that is not empty once trimmed.
    std::optional<std::string> label() const;
};

struct JourneyCoverImage {
    std::string url; // never empty
    std::optional<std::string> blurhash;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::int64_t rotation = 0; // 0 for a cover the assistant made

    bool operator==(const JourneyCoverImage&) const = default;
};

// What a journey card and the journey page's header show of a journey.
struct JourneySummary {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    JourneyVisibility visibility = JourneyVisibility::onlyYou;
    bool isOwner = false;
    bool isCollecting = false;
    std::int64_t imageCount = 0;
    std::int64_t videoCount = 0;
    std::optional<JourneyInstant> dateFrom;
    std::optional<JourneyInstant> dateTo;
    std::optional<std::string> timeZone; // as the service stores it
    std::vector<JourneyPlace> places;
    std::optional<JourneyCoverImage> cover;

    bool operator==(const JourneySummary&) const = default;

    // From a `DesktopJourneyCard` fragment.
    template <class Card> static JourneySummary fromCard(const Card& card);

    // The date range and the places, joined with " · "; none when neither exists.
    std::optional<std::string> subtitle(const Text::Locale& locale) const;
};

// "Paris", "Paris & Lyon", "Paris & 2 more".
std::optional<std::string> journeyPlacesText(const std::vector<JourneyPlace>& places);
// The days of a journey in the locale's abbreviated form, in its own zone (the computer's when it
// names none the zone database knows): one day, an open end ("Mar 9, 2024 – …"), or a span.
std::optional<std::string> journeyDateRangeText(std::optional<JourneyInstant> dateFrom,
                                                std::optional<JourneyInstant> dateTo,
                                                const std::optional<std::string>& timeZone,
                                                const Text::Locale& locale);
// "1 journey", else the count with the locale's grouping and " journeys".
std::string journeysCountText(std::int64_t count, const Text::Locale& locale);

JourneyInstant journeyInstant(double secondsSince1970);

template <class Card> JourneySummary JourneySummary::fromCard(const Card& card) {
    JourneySummary out;
    out.id = card.id();
    out.name = card.name();
    out.description = card.description();
    out.isOwner = card.isOwner();
    out.imageCount = card.imageCount();
    out.videoCount = card.videoCount();
    if (card.isSecret()) {
        out.visibility = JourneyVisibility::secret;
    } else {
        const auto permission = card.permission().rawValue();
        out.visibility = permission == "protected" ? JourneyVisibility::unlisted
                         : permission == "public"  ? JourneyVisibility::everyone
                                                   : JourneyVisibility::onlyYou;
    }
    out.isCollecting = card.status().rawValue() == "collecting";
    if (const auto from = card.dateFrom()) {
        out.dateFrom = journeyInstant(*from);
    }
    if (const auto to = card.dateTo()) {
        out.dateTo = journeyInstant(*to);
    }
    out.timeZone = card.timezone();
    for (const auto& edge : card.places().edges()) {
        out.places.push_back({edge.city(), edge.state(), edge.country()});
    }
    const auto nonEmpty = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    if (const auto cover = card.coverImage(); cover && nonEmpty(cover->thumbnailUrl())) {
        out.cover = JourneyCoverImage{*cover->thumbnailUrl(), cover->blurhash(), cover->width(),
                                      cover->height(), cover->rotation()};
    } else if (const auto made = card.aiCoverImage(); made && !made->resultUrl().empty()) {
        out.cover = JourneyCoverImage{made->resultUrl(), made->resultBlurhash(), made->resultWidth(),
                                      made->resultHeight(), 0};
    } else {
        for (const auto& preview : card.previewImages()) {
            if (nonEmpty(preview.thumbnailUrl())) {
                out.cover = JourneyCoverImage{*preview.thumbnailUrl(), preview.blurhash(), preview.width(),
                                              preview.height(), preview.rotation()};
                break;
            }
        }
    }
    return out;
}

} // namespace korvane
