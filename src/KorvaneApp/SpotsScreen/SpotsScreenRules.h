#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/Spots/PlaceLookup.h"
#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::Text {
class Locale;
}

namespace korvane {

// "12 spots in view", "3 of 12 spots in view", "1 photo in view"; none while failed, or loading
// with nothing yet.
std::optional<std::string> spotsSubtitle(const SpotsMapModel& model, const Text::Locale& locale);

// What the assistant is given about a place: a spot by its own id, a cell's loaded photos; none for
// the dropped pin or a cell whose photos have not loaded.
std::optional<TobrinHandoff> spotsTobrinHandoff(const std::optional<SpotPin>& pin,
                                                const std::vector<SpotPhotoItem>& photos);

// The spot's public page on the configured web host, only when it is a trusted address.
std::optional<std::string> spotWebLink(const std::string& webHost, const std::string& spotId);

// The web map's address for a coordinate, labelled with the name ("Dropped Pin" without one).
inline constexpr const char* defaultMapsWebLink = "https://maps.google.com/";
std::optional<std::string> mapsLink(const std::string& base, GeoPoint at, const std::string& name);

// One line of the search's results menu.
struct SpotsResultItem {
    enum class Kind { header, separator, spot, place, nothing };
    Kind kind = Kind::nothing;
    std::string title;
    std::optional<std::string> subtitle;
    std::string symbol;
    std::string spotId;  // spot
    GeoPoint coordinate; // place
    bool enabled = true;
    bool operator==(const SpotsResultItem&) const = default;
};
std::vector<SpotsResultItem> spotsResultItems(const std::vector<SpotPin>& spots,
                                              const std::vector<PlaceResult>& places,
                                              const std::string& fieldText, const Text::Locale& locale);

// Return in the search field: filters the map at once, then looks up matching spots and places.
// Only the latest search can show its results, and only while the field still holds its text.
class SpotsSearch {
public:
    using Show = std::function<void(std::vector<SpotPin> spots, std::vector<PlaceResult> places)>;
    SpotsSearch(std::shared_ptr<SpotsMapModel> model, std::shared_ptr<PlaceSearch> places,
                std::function<std::string()> fieldText, std::function<GeoBounds()> region, Show show);

    void submit(const std::string& typed);
    bool searching() const { return search_.has_value() && !search_->isCancelled(); }
    int started() const { return started_; }

private:
    std::shared_ptr<SpotsMapModel> model_;
    std::shared_ptr<PlaceSearch> places_;
    std::function<std::string()> fieldText_;
    std::function<GeoBounds()> region_;
    Show show_;
    std::optional<Task<void>> search_;
    int serial_ = 0;
    int started_ = 0;
    Lifetime lifetime_;
};

// "Hello  " → "Hello": whitespace and newlines off both ends.
std::string trimmedQuery(std::string_view text);

} // namespace korvane
