#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Library/DetailStore.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class NetworkService;
namespace Text {
class Locale;
class TimeZone;
} // namespace Text

// What the inspector and the viewer show of one photo beyond its summary.
struct PhotoDetail {
    struct Link {
        std::int64_t id = 0;
        std::string name;
        bool operator==(const Link&) const = default;
    };
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Coordinate&) const = default;
    };

    PhotoSummary photo;
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<double> focalLength35mm;
    std::optional<Coordinate> coordinate;
    std::optional<std::string> placeName;
    std::vector<Link> journeys;
    std::vector<std::string> tags;
    std::vector<Link> people;
    std::int64_t faceCount = 0;
    bool isOwner = false;

    bool operator==(const PhotoDetail&) const = default;

    // The single photo's answer as it came, before the rules below make a record of it.
    struct Raw {
        std::string filename;
        std::string originalFilename;
        std::optional<std::string> displayName;
        std::optional<std::string> aiTitle;
        std::optional<std::string> aiDescription;
        std::optional<double> focalLength35mm;
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<std::string> placeName;
        std::optional<std::string> city;
        std::optional<std::string> state;
        std::optional<std::string> country;
        std::vector<Link> journeys;
        std::vector<std::string> tags;
        std::vector<Link> faceMatches; // the matched person of each match
        std::int64_t faceCount = 0;
        bool isOwner = false;
    };
    static PhotoDetail make(PhotoSummary photo, const Raw& raw);

    // From the `image` of the single-photo answer (`LibraryPhotoQuery`).
    template <class Image> static PhotoDetail fromImage(const Image& image);
};

// The place line: the place's own name (with the city when it says more), else city, state and
// country without repeats.
std::optional<std::string> photoPlaceName(const std::optional<std::string>& name,
                                          const std::optional<std::string>& city,
                                          const std::optional<std::string>& state,
                                          const std::optional<std::string>& country);

// The people line of the inspector: the names when every face is named, else a count.
std::optional<std::string> peopleLine(const PhotoDetail& detail);

// The value rounded to one decimal (halves away from zero), without ".0" when whole: 2, 2.8.
std::string formatOneDecimal(double value);
// An exposure time as the service writes it ("1/250", "0.5", "2s") made readable: "1/250 s",
// "1/2 s", "2 s" when spaced, "1/250", "2s" otherwise; none when it is not a positive time.
std::optional<std::string> formatExposureTime(std::string_view text, bool spaced);
// "ISO 100" when spaced, "100" otherwise; none below 1.
std::optional<std::string> formatISO(std::int64_t value, bool spaced);

// The four exposure values of the inspector, each as written for display.
struct PhotoExposure {
    std::optional<std::string> shutter;
    std::optional<std::string> aperture;
    std::optional<std::string> iso;
    std::optional<std::string> focalLength;
    bool operator==(const PhotoExposure&) const = default;
};

// A capture time (seconds since 1970) as the locale writes an abbreviated date with a short time
// in the zone; none without a time (absent, not finite, or 0).
std::optional<std::string> formatTimestamp(std::optional<double> capturedAt, const Text::TimeZone& zone,
                                           const Text::Locale& locale);
// The viewer's line under the title: the date, the time and "3 of 1,234", each when there is one,
// joined with " · ".
std::string viewerSubtitle(std::optional<double> capturedAt, std::optional<std::int64_t> position,
                           std::optional<std::int64_t> total, const Text::TimeZone& zone,
                           const Text::Locale& locale);

// Loads one photo's detail with the single-photo query (partial answers accepted). A photo the
// service no longer returns fails with "This photo is no longer in your library".
Async<PhotoDetail> loadPhotoDetail(std::shared_ptr<NetworkService> network, std::int64_t id);

// The library's photo store: 200 records, "Couldn't load this photo" when an error has no text.
std::shared_ptr<DetailStore<PhotoDetail>> makePhotoDetailStore(std::shared_ptr<NetworkService> network);

template <class Image> PhotoDetail PhotoDetail::fromImage(const Image& image) {
    Raw raw;
    raw.filename = image.filename();
    raw.originalFilename = image.originalFilename();
    raw.displayName = image.displayName();
    raw.aiTitle = image.aiTitle();
    raw.aiDescription = image.aiDescription();
    raw.focalLength35mm = image.focalLength35mm();
    raw.latitude = image.latitude();
    raw.longitude = image.longitude();
    if (const auto place = image.place()) {
        raw.placeName = place->name();
    }
    raw.city = image.city();
    raw.state = image.state();
    raw.country = image.country();
    for (const auto& journey : image.journeys()) {
        raw.journeys.push_back({journey.id(), journey.name()});
    }
    for (const auto& tag : image.tags()) {
        raw.tags.push_back(tag.name());
    }
    for (const auto& match : image.faceMatches()) {
        const auto person = match.person();
        raw.faceMatches.push_back({person.id(), person.name()});
    }
    raw.faceCount = static_cast<std::int64_t>(image.faces().size());
    raw.isOwner = image.isOwner();
    return make(PhotoSummary::fromLibraryEdge(image), raw);
}

} // namespace korvane
