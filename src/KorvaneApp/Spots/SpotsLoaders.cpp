/*
 * Asks the service for map pins, covers, the home area, place details and time zones, and turns
 * the answers into the types the map and inspector models use. Small converters choose each image,
 * rotation and title, and the coroutines below call them. Spot pins take two steps: they are first
 * titled after their city, then single spots get their own names from a store kept between loads.
 * Failed queries reach the caller as exceptions, but a failed name query or geocoder lookup only
 * leaves the name out. The two functions at the end bind the network, handle and geocoder into the
 * closures the models hold.
 */
#include "KorvaneApp/Spots/SpotsLoaders.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneApp/Spots/PlaceLookup.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "KorvaneGraphQL/operations/queries/DesktopPhotoMapPhotosQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopPhotoMapQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopPhotoMapSummaryQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopSunPlanQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinSpotQuery.h"
#include "KorvaneGraphQL/operations/queries/SpotQuery.h"
#include "KorvaneGraphQL/operations/queries/SpotSunPlanQuery.h"
#include "KorvaneGraphQL/operations/queries/SpotsMapQuery.h"

#include <algorithm>
#include <cstdint>

namespace korvane {

namespace {

using namespace KorvaneAPI;

constexpr std::size_t detailPhotos = 8;
constexpr std::size_t namesPerLoad = 40;
constexpr std::size_t namesAtOnce = 4;

// Brings any angle into the 0 to 359 that SpotCover::rotation promises. C++ remainders keep the
// sign of the dividend, so -90 gives -90 and then 270, while 450 gives 90. The remainder is taken
// in 64 bits, before the narrowing to int.
int normalisedRotation(std::int64_t degrees) {
    const auto remainder = static_cast<int>(degrees % 360);
    return remainder < 0 ? remainder + 360 : remainder;
}

PhotoMapBoundsInput boundsInput(const GeoBounds& bounds) {
    return PhotoMapBoundsInput{
        .south = bounds.south, .west = bounds.west, .north = bounds.north, .east = bounds.east};
}

// A template because several queries bring a bounds type of their own. The GeoBounds fields are
// filled by position, so the order south, west, north, east matters.
template <class Bounds> GeoBounds geoBounds(const Bounds& bounds) {
    return GeoBounds{bounds.south(), bounds.west(), bounds.north(), bounds.east()};
}

// The latest edit: the greatest creation time, the earliest in the list among equal ones.
template <class Edit> std::optional<Edit> latestEdit(const std::vector<Edit>& edits) {
    std::optional<Edit> latest;
    for (const Edit& edit : edits) {
        if (!latest || edit.createdAt() > latest->createdAt()) {
            latest = edit;
        }
    }
    return latest;
}

// The edit's own thumbnail, else its full image, when either names an address.
template <class Edit> std::optional<std::string> editAddress(const Edit& edit) {
    if (auto thumbnail = trimmedNonEmpty(edit.thumbnailUrl())) {
        return thumbnail;
    }
    return trimmedNonEmpty(edit.url());
}

// Tries the latest edit, then the photo's thumbnail, then its full image, and gives none when no
// address is left. A latest edit without an address falls through to the photo itself, not to an
// older edit.
std::optional<SpotCover> coverFromSpotPhoto(const SpotPhotoFields& photo) {
    if (const auto edit = latestEdit(photo.editedImages())) {
        if (auto address = editAddress(*edit)) {
            // The photo's rotation is not applied to an edited image; it goes out with 0.
            return SpotCover{*address, edit->blurhash(), 0, std::nullopt};
        }
    }
    if (auto thumbnail = trimmedNonEmpty(photo.thumbnailUrl())) {
        return SpotCover{*thumbnail, std::nullopt, normalisedRotation(photo.rotation()), std::nullopt};
    }
    if (auto url = trimmedNonEmpty(photo.url())) {
        // The full image turns by originalRotation and the thumbnail above by rotation; each
        // address has to stay with its own field or the picture is shown turned wrongly.
        return SpotCover{*url, std::nullopt, normalisedRotation(photo.originalRotation()), std::nullopt};
    }
    return std::nullopt;
}

// The same order of choice as coverFromSpotPhoto, but this one does not return an optional: its
// callers get a cover for each photo they pass in.
SpotCover coverFromMapPhoto(const DesktopPhotoMapPhotosQuery::Data::Images::Edge& photo) {
    std::optional<double> aspect;
    const auto width = photo.width();
    const auto height = photo.height();
    // Both sides must be known and at least 1, which also rules out a division by zero. A photo of
    // 4000 by 3000 gets 1.333; the rotation plays no part in it.
    if (width && height && *width >= 1 && *height >= 1) {
        aspect = static_cast<double>(*width) / static_cast<double>(*height);
    }
    if (const auto edit = latestEdit(photo.editedImages())) {
        if (auto address = editAddress(*edit)) {
            return SpotCover{*address, edit->blurhash(), 0, std::nullopt};
        }
    }
    if (auto thumbnail = trimmedNonEmpty(photo.thumbnailUrl())) {
        return SpotCover{*thumbnail, photo.blurhash(), normalisedRotation(photo.rotation()), aspect};
    }
    if (auto url = trimmedNonEmpty(photo.url())) {
        return SpotCover{*url, photo.blurhash(), normalisedRotation(photo.originalRotation()), aspect};
    }
    // Reached when no image has a usable address. The cover then still carries the blurhash and
    // the aspect.
    return SpotCover{photo.url(), photo.blurhash(), 0, aspect};
}

SpotPin pinFromSpotsMapEntry(const SpotsMapQuery::Data::SpotsMap& entry) {
    const auto city = trimmedNonEmpty(entry.city());
    const auto representative = entry.representative().fragments().spotPhotoFields();
    SpotPin pin;
    // The prefix has to match the id SpotsMapModel::open builds for a spot not loaded yet:
    // refreshSelection finds the selected pin again by comparing ids.
    pin.id = "spot:" + entry.spotId();
    pin.kind = SpotPin::Spot{entry.spotId(), static_cast<int>(entry.spotCount())};
    pin.coordinate = GeoPoint{entry.latitude(), entry.longitude()};
    pin.bounds = geoBounds(entry.bounds());
    // Without a city the title falls back to the representative photo's title, then to "Spots".
    // The place stays unset in that case, so a photo's title never appears as a place.
    pin.title = city ? *city : trimmedNonEmpty(representative.title()).value_or("Spots");
    pin.place = city;
    pin.photoCount = entry.photoCount();
    pin.cover = coverFromSpotPhoto(representative);
    return pin;
}

// Prefers the name of the lead photo's place, then its city. A place whose name is blank does not
// end the search. The last resort is the title loadShotCells gives the pin, so both read alike.
std::string shotsDetailTitle(const std::optional<DesktopPhotoMapPhotosQuery::Data::Images::Edge>& lead) {
    if (lead) {
        if (const auto place = lead->place()) {
            if (auto name = trimmedNonEmpty(place->name())) {
                return *name;
            }
        }
        if (auto city = trimmedNonEmpty(lead->city())) {
            return *city;
        }
    }
    return "Photos here";
}

std::optional<std::string>
shotsDetailPlace(const std::optional<DesktopPhotoMapPhotosQuery::Data::Images::Edge>& lead) {
    if (!lead) {
        return std::nullopt;
    }
    // A city field that is present but blank says there is no city; the place's is only for
    // photos that carry no city field at all.
    std::optional<std::string> city = lead->city();
    if (!city) {
        if (const auto place = lead->place()) {
            city = place->city();
        }
    }
    std::string joined;
    // The separator goes in only once something precedes it: "Lisbon" and "Portugal" give "Lisbon,
    // Portugal", and a country alone gives "Portugal". With neither, the result is no place.
    for (const auto& part : {trimmedNonEmpty(city), trimmedNonEmpty(lead->country())}) {
        if (!part) {
            continue;
        }
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += *part;
    }
    return trimmedNonEmpty(joined);
}

// Nothing comes from the cache, and data that arrives with errors is still used.
template <class Query>
Async<typename Query::Data> ask(const std::shared_ptr<NetworkService>& network, Query query) {
    // This is a plain function and not a coroutine, so the network reference is used before it
    // returns and need not outlive the call.
    return network->fetch(std::move(query), GraphQLCachePolicy::networkOnly, true);
}

} // namespace

SpotsLoadError::SpotsLoadError(Kind kind)
    : Error("This spot is no longer on the map.")
    , kind_(kind) {}

// The network is taken by value, here and in the other loaders, so that the coroutine's own frame
// holds a share of it while the query is out.
Async<std::vector<SpotPin>> loadSpotsMapPins(std::shared_ptr<NetworkService> network, GeoBounds bounds,
                                             int zoom) {
    const auto data =
        co_await ask(network, SpotsMapQuery(boundsInput(bounds), static_cast<std::int32_t>(zoom)));
    std::vector<SpotPin> pins;
    for (const auto& entry : data.spotsMap()) {
        pins.push_back(pinFromSpotsMapEntry(entry));
    }
    co_return pins;
}

Async<std::vector<SpotPin>> loadShotCells(std::shared_ptr<NetworkService> network, GeoBounds bounds,
                                          int zoom) {
    const auto data =
        co_await ask(network, DesktopPhotoMapQuery(boundsInput(bounds), static_cast<std::int32_t>(zoom)));
    std::vector<SpotPin> pins;
    for (const auto& cell : data.photoMap()) {
        SpotPin pin;
        pin.id = "cell:" + cell.key();
        // The kind carries the bare key, because loadShotsCover and loadShotsDetail are asked by
        // key without the "cell:" prefix of the id.
        pin.kind = SpotPin::Shots{cell.key()};
        pin.coordinate = GeoPoint{cell.latitude(), cell.longitude()};
        pin.bounds = geoBounds(cell.bounds());
        pin.title = "Photos here";
        pin.photoCount = cell.photoCount();
        pins.push_back(std::move(pin));
    }
    co_return pins;
}

Async<std::optional<SpotCover>> loadShotsCover(std::shared_ptr<NetworkService> network, std::string cell) {
    const auto data = co_await ask(network, DesktopPhotoMapPhotosQuery(std::move(cell), 1));
    const auto edges = data.images().edges();
    if (edges.empty()) {
        // SpotsMapModel::loadCovers treats no cover like a failed one: it forgets that it asked,
        // and a later load tries the cell again.
        co_return std::nullopt;
    }
    co_return coverFromMapPhoto(edges.front());
}

Async<std::optional<GeoBounds>> loadHomeBounds(std::shared_ptr<NetworkService> network) {
    const auto data = co_await ask(network, DesktopPhotoMapSummaryQuery());
    const auto summary = data.photoMapSummary();
    const auto bounds = summary.bounds();
    // A count without bounds is no use either. On none, SpotsMapModel::requestHome leaves the map
    // where it is.
    if (summary.photoCount() <= 0 || !bounds) {
        co_return std::nullopt;
    }
    co_return geoBounds(*bounds);
}

Async<SpotDetail> loadSpotDetail(std::shared_ptr<NetworkService> network, SlugProvider slug,
                                 std::string spotId, std::optional<std::string> place) {
    const auto data = co_await ask(network, SpotQuery(std::move(spotId), std::int32_t{1}));
    const auto spot = data.spot();
    if (!spot) {
        throw SpotsLoadError(SpotsLoadError::Kind::notFound);
    }
    // Read after the answer has arrived, so it is the handle of that moment. An empty provider
    // counts as having no handle, and then no photo is marked as the user's own.
    const std::optional<std::string> mine = slug ? slug() : std::nullopt;
    SpotDetail detail;
    detail.title = spot->name();
    detail.place = std::move(place);
    detail.photoCount = spot->photoCount();
    detail.cover = coverFromSpotPhoto(spot->representative().fragments().spotPhotoFields());
    detail.coordinate = GeoPoint{spot->latitude(), spot->longitude()};
    const auto photos = spot->photos().photos();
    // Only the first eight are looked at: one without an image leaves a gap, not a later photo.
    for (std::size_t i = 0; i < std::min(photos.size(), detailPhotos); ++i) {
        const auto photo = photos[i].fragments().spotPhotoFields();
        auto cover = coverFromSpotPhoto(photo);
        // With ten photos of which the third has no image, seven are listed, while photoCount
        // keeps the service's total.
        if (!cover) {
            continue;
        }
        detail.photos.push_back(SpotPhotoItem{photo.id(), photo.title(), std::move(*cover),
                                              mine && *mine == photo.photographerSlug()});
    }
    co_return detail;
}

Async<SpotDetail> loadShotsDetail(std::shared_ptr<NetworkService> network, std::string cell) {
    // The query itself asks for eight photos, so the loop below needs no limit of its own.
    const auto data = co_await ask(
        network, DesktopPhotoMapPhotosQuery(std::move(cell), static_cast<std::int32_t>(detailPhotos)));
    const auto images = data.images();
    const auto edges = images.edges();
    // The first photo stands for the whole cell: title, place and cover come from it. For an empty
    // cell it stays unset, which leaves the title "Photos here" and neither place nor cover.
    std::optional<DesktopPhotoMapPhotosQuery::Data::Images::Edge> lead;
    if (!edges.empty()) {
        lead = edges.front();
    }
    SpotDetail detail;
    detail.title = shotsDetailTitle(lead);
    detail.place = shotsDetailPlace(lead);
    detail.photoCount = images.pageInfo().totalCount();
    if (lead) {
        detail.cover = coverFromMapPhoto(*lead);
    }
    // The photo map holds only the user's own photos.
    for (const auto& edge : edges) {
        detail.photos.push_back(SpotPhotoItem{edge.id(), edge.displayName(), coverFromMapPhoto(edge), true});
    }
    co_return detail;
}

Async<PlaceName> lookUpPlace(std::shared_ptr<Geocoder> geocoder, GeoPoint at) {
    PlaceName found;
    if (!geocoder) {
        co_return found;
    }
    try {
        found = co_await geocoder->reverse(at);
    } catch (const CancellationError&) {
        // Cancellation has to be caught ahead of the catch-all, or a lookup that was called off
        // would pass for a place without a name.
        throw;
    } catch (...) {
        co_return PlaceName{}; // a place without a name: the pin says "Dropped Pin"
    }
    PlaceName out{trimmedNonEmpty(found.name), trimmedNonEmpty(found.area)};
    // Compared after trimming, so stray spaces do not hide a repeat; a difference in letter case
    // still counts as a different line.
    if (out.area && out.area == out.name) {
        out.area.reset();
    }
    co_return out;
}

Async<std::optional<Text::TimeZone>> loadSpotTimeZone(std::shared_ptr<NetworkService> network, SpotPin pin,
                                                      std::string dayKey) {
    std::string identifier;
    if (const auto* spot = std::get_if<SpotPin::Spot>(&pin.kind)) {
        // The photo and the instant are left unset: only the day's zone is wanted.
        const auto data = co_await ask(network, SpotSunPlanQuery(spot->id, std::move(dayKey), {}, {}));
        identifier = data.spotSunPlan().timezone();
    } else {
        // Cells and dropped pins have no spot id, so their zone is asked by coordinate.
        const auto data =
            co_await ask(network, DesktopSunPlanQuery(pin.coordinate.latitude, pin.coordinate.longitude,
                                                      std::move(dayKey)));
        identifier = data.sunPlan().timezone();
    }
    co_return Text::TimeZone::named(identifier);
}

std::optional<std::string> SpotNames::name(const std::string& spotId) const {
    const auto found = names_.find(spotId);
    if (found == names_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Keeps names_ and order_ in step: each id stands once in order_, where it was first learned. A
// new name for a known id replaces the old one without moving it, so forgetting goes by first
// arrival and not by last use.
void SpotNames::remember(const std::string& spotId, std::string name) {
    if (const auto known = names_.find(spotId); known != names_.end()) {
        known->second = std::move(name);
        return;
    }
    if (names_.size() >= capacity) {
        // At 4000 names the 2000 oldest go, and the new one becomes the 2001st. The names are
        // erased first because the loop reads their ids from order_. Dropping half at once spares
        // shifting the vector on each later insertion.
        const auto half = order_.begin() + static_cast<std::ptrdiff_t>(order_.size() / 2);
        for (auto it = order_.begin(); it != half; ++it) {
            names_.erase(*it);
        }
        order_.erase(order_.begin(), half);
    }
    names_.emplace(spotId, std::move(name));
    order_.push_back(spotId);
}

Async<std::vector<SpotPin>> namedSpots(std::shared_ptr<NetworkService> network,
                                       std::shared_ptr<SpotNames> names, std::vector<SpotPin> pins) {
    // Null for cells, dropped pins and merged entries, so those keep the title they came with. The
    // later uses dereference the result unchecked, which holds because only indices that passed
    // this test enter unnamed.
    const auto singleSpot = [](const SpotPin& pin) -> const SpotPin::Spot* {
        const auto* spot = std::get_if<SpotPin::Spot>(&pin.kind);
        return spot && spot->spotCount <= 1 ? spot : nullptr;
    };
    std::vector<std::size_t> unnamed;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        if (const auto* spot = singleSpot(pins[i])) {
            if (auto name = names->name(spot->id)) {
                pins[i].title = *name;
            } else {
                unnamed.push_back(i);
            }
        }
    }
    // Sorts indices and leaves the pins in the caller's order. Being stable, it keeps that order
    // among spots with equally many photos.
    std::stable_sort(unnamed.begin(), unnamed.end(),
                     [&](std::size_t a, std::size_t b) { return pins[a].photoCount > pins[b].photoCount; });
    std::vector<std::string> asked;
    for (std::size_t index : unnamed) {
        const std::string& id = singleSpot(pins[index])->id;
        // Two pins with the same spot id cost one query. Ids past the fortieth are not asked now;
        // as they stay out of the store, a later load can ask them.
        if (asked.size() < namesPerLoad && std::find(asked.begin(), asked.end(), id) == asked.end()) {
            asked.push_back(id);
        }
    }
    if (asked.empty()) {
        co_return pins;
    }
    using Answer = std::pair<std::string, std::optional<std::string>>;
    TaskGroup<Answer> group(&GuiThread::executor());
    std::size_t started = 0;
    // Callers must check that an id is left before calling this. The id is copied into the child,
    // which returns its answer; only the loop below writes to names.
    const auto startNext = [&] {
        const std::string id = asked[started++];
        group.spawn([network, id]() -> Async<Answer> {
            try {
                const auto data = co_await network->fetch(KorvaneAPI::DesktopTobrinSpotQuery(id),
                                                          GraphQLCachePolicy::networkOnly, true);
                const auto spot = data.spot();
                // A missing spot or a blank name is answered without a name. It is not remembered,
                // so a later load asks again.
                co_return Answer{id, spot ? trimmedNonEmpty(spot->name()) : std::nullopt};
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // The spot keeps its city's name; the next load asks again.
                co_return Answer{id, std::nullopt};
            }
        });
    };
    // Opens a window of four queries. With ten ids, four start here, and each answer taken below
    // starts one more until all ten have been asked. The next one is started before the group is
    // waited on again, so the loop does not end while ids are left.
    while (started < asked.size() && started < namesAtOnce) {
        startNext();
    }
    while (auto answer = co_await group.next()) {
        if (answer->second) {
            names->remember(answer->first, *answer->second);
        }
        if (started < asked.size()) {
            startNext();
        }
    }
    // Looks in the store rather than at the answers, so pins that share an id all get the name,
    // and so does a pin whose name another load learned in the meantime.
    for (std::size_t index : unnamed) {
        if (auto name = names->name(singleSpot(pins[index])->id)) {
            pins[index].title = *name;
        }
    }
    co_return pins;
}

namespace {

Async<std::vector<SpotPin>> loadNamedSpotsMapPins(std::shared_ptr<NetworkService> network,
                                                  std::shared_ptr<SpotNames> names, GeoBounds bounds,
                                                  int zoom) {
    // The network is copied for both calls. Arguments are evaluated in no fixed order, so moving
    // it into one could leave the other with an empty pointer.
    co_return co_await namedSpots(network, std::move(names),
                                  co_await loadSpotsMapPins(network, bounds, zoom));
}

} // namespace

SpotsMapLoaders liveSpotsMapLoaders(std::shared_ptr<NetworkService> network) {
    SpotsMapLoaders loaders;
    // One store per set of loaders, shared by its successive loads: a name learned for one region
    // titles the spot in the next without a query. SpotsMapModel::reset does not clear it.
    auto names = std::make_shared<SpotNames>();
    loaders.spots = [network, names](GeoBounds bounds, int zoom) {
        return loadNamedSpotsMapPins(network, names, bounds, zoom);
    };
    loaders.shots = [network](GeoBounds bounds, int zoom) { return loadShotCells(network, bounds, zoom); };
    loaders.shotsCover = [network](std::string cell) { return loadShotsCover(network, std::move(cell)); };
    loaders.home = [network] { return loadHomeBounds(network); };
    return loaders;
}

SpotInspectorLoaders liveSpotInspectorLoaders(std::shared_ptr<NetworkService> network, SlugProvider slug,
                                              std::shared_ptr<Geocoder> geocoder) {
    SpotInspectorLoaders loaders;
    // The provider is captured rather than its result, so each load reads the handle anew and
    // follows a change of user.
    loaders.spot = [network, slug](std::string spotId, std::optional<std::string> place) {
        return loadSpotDetail(network, slug, std::move(spotId), std::move(place));
    };
    loaders.shots = [network](std::string cell) { return loadShotsDetail(network, std::move(cell)); };
    loaders.place = [geocoder](GeoPoint at) { return lookUpPlace(geocoder, at); };
    loaders.timeZone = [network](SpotPin pin, std::string dayKey) {
        return loadSpotTimeZone(network, std::move(pin), std::move(dayKey));
    };
    return loaders;
}

} // namespace korvane
