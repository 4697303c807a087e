/*
 * Answers the GraphQL operations on public spots, the user's photo map and sun plans, from a fixed
 * table of places and the received photos it is handed, and draws the spots' pictures. spotsData
 * picks a builder by the operation's name, and the builders read their variables through helpers
 * that throw std::invalid_argument for a missing or malformed one. Both maps group positions by
 * Cell and sum each group up in an Extent. The addresses that spotPhoto writes are taken apart
 * again by spotMediaJPEG, so the two have to change together. No state is kept between calls.
 */
#include "testing/LocalService/LocalServiceSpots.h"

#include "Imaging/ImageSource.h"
#include "KorvaneCore/geo/Geo.h"
#include "KorvaneCore/sun/SunPlanner.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/TimeZone.h"
#include "testing/LocalService/LocalServiceStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <numbers>
#include <stdexcept>
#include <tuple>

namespace korvane::testing {

namespace {

struct PublicSpot {
    const char* name;
    const char* city;
    double latitude;
    double longitude;
    const char* zone;
    // How many photos the spot claims to have. None are stored: the count sets the pages, the
    // totals and which picture numbers are drawn. It has to stay below 100, because a photo's id
    // leaves two digits for its number.
    int photos;
};

// Two of them a few kilometres apart, so that they merge at city zooms and part at street ones;
// two a street apart (22 m), merged down to the closest view a map reaches of them (zoom 18) and
// parted only at the two deepest zooms; one inside the Arctic circle (polar days and nights) and two south of
// the equator.
constexpr PublicSpot publicSpots[] = {
    {"Belém Tower", "Lisbon", 38.69157, -9.21598, "Europe/Lisbon", 14},
    {"Miradouro de Santa Luzia", "Lisbon", 38.71180, -9.13028, "Europe/Lisbon", 9},
    {"Ribeira", "Porto", 41.14059, -8.61147, "Europe/Lisbon", 6},
    {"Cais da Ribeira", "Porto", 41.14039, -8.61147, "Europe/Lisbon", 5},
    {"Rynok Square", "Lviv", 49.84187, 24.03150, "Europe/Kyiv", 11},
    {"Tromsø Bridge", "Tromsø", 69.64890, 18.95530, "Europe/Oslo", 4},
    {"Cerro San Cristóbal", "Santiago", -33.42540, -70.63300, "America/Santiago", 7},
    {"Sydney Opera House", "Sydney", -33.85678, 151.21530, "Australia/Sydney", 12},
};

constexpr int spotPhotosPerPage = 12;
// spotPhoto picks one by the remainder of the photo's number divided by 3, so that divisor has to
// follow the length of this list.
constexpr const char* photographers[] = {"mira", "tomas", "ines"};

// The identifier this system's zone database knows the place's zone by (Kyiv's name is recent).
std::string zoneName(const PublicSpot& spot) {
    if (std::string_view(spot.zone) == "Europe/Kyiv" && !Text::TimeZone::named("Europe/Kyiv")) {
        return "Europe/Kiev";
    }
    return spot.zone;
}

// Spots are named by the key of their zoom-18 tile, as routes into the spots screen carry them.
std::string spotId(const PublicSpot& spot) {
    // The Web Mercator tile that holds the spot. Longitude 0 falls at half the grid's width and
    // the equator at half its height; x grows eastward and y southward, so Sydney has a larger y
    // than Lisbon.
    const double n = SpotTile::gridSize;
    const double phi = spot.latitude * std::numbers::pi / 180;
    const int x = static_cast<int>(std::floor((spot.longitude + 180) / 360 * n));
    const int y = static_cast<int>(std::floor((1 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2 * n));
    return SpotTile{x, y}.key();
}

// Works out each spot's id anew and returns the first match in table order, or null. The pointer
// leads into the constant table, so it stays valid for good.
const PublicSpot* spotById(std::string_view id) {
    for (const PublicSpot& spot : publicSpots) {
        if (spotId(spot) == id) {
            return &spot;
        }
    }
    return nullptr;
}

// Works only for a reference into publicSpots itself, never for a copy. The position becomes part
// of the photo ids, so reordering the table renumbers the photos.
std::int64_t spotIndex(const PublicSpot& spot) {
    return &spot - publicSpots;
}

// Passes a null value on, so lookups can be chained without checks: when bounds is missing, the
// first complaint comes from number, about south.
const OrderedJSON* member(const OrderedJSON* value, std::string_view key) {
    return value ? value->member(key) : nullptr;
}

// Missing, null, non-numeric and non-finite values all throw the same error, so callers can round,
// compare and convert the result without checking for NaN.
double number(const OrderedJSON* value, std::string_view key) {
    const OrderedJSON* found = member(value, key);
    const std::optional<double> read = found ? found->numberValue() : std::nullopt;
    if (!read || !std::isfinite(*read)) {
        throw std::invalid_argument("The variable " + std::string(key) + " is missing or not a number");
    }
    return *read;
}

std::string text(const OrderedJSON* value, std::string_view key) {
    const OrderedJSON* found = member(value, key);
    const std::string* read = found ? found->stringValue() : nullptr;
    if (!read) {
        throw std::invalid_argument("The variable " + std::string(key) + " is missing or not a text");
    }
    return *read;
}

// The order is south, west, north, east, the same as in Extent's box.
GeoBounds boundsOf(const OrderedJSON* variables) {
    const OrderedJSON* bounds = member(variables, "bounds");
    return GeoBounds{number(bounds, "south"), number(bounds, "west"), number(bounds, "north"),
                     number(bounds, "east")};
}

// Checks the range and the whole number before converting: 12.0 passes, while 12.5, -1 and 21
// throw.
int zoomOf(const OrderedJSON* variables) {
    const double zoom = number(variables, "zoom");
    if (zoom < 0 || zoom > 20 || zoom != std::floor(zoom)) {
        throw std::invalid_argument("The zoom must be a whole number from 0 to 20");
    }
    return static_cast<int>(zoom);
}

// Things closer than a cell of the zoom merge: a quarter of a tile's span at that zoom, about a
// pin and a half on screen. Much coarser cells would merge spots a world apart (Sydney with Lviv
// and Tromsø) into one entry named after one of them, standing between them over none.
struct Cell {
    int zoom = 0;
    long long column = 0;
    long long row = 0;
    // Compares zoom, then column, then row. A map keyed by cells therefore lists its entries from
    // west to east, and from south to north within a column, whatever order the photos came in.
    auto operator<=>(const Cell&) const = default;

    static Cell of(GeoPoint at, int zoom) {
        // The size is in degrees: 90 at zoom 0 and about 0.000343 at zoom 18. There the two
        // Ribeira spots, at latitudes 41.14059 and 41.14039, both fall into row 381974. At zoom 19
        // they get rows 763949 and 763948 and so part.
        const double size = 360.0 / std::pow(2.0, zoom) / 4;
        return Cell{zoom, static_cast<long long>(std::floor((at.longitude + 180) / size)),
                    static_cast<long long>(std::floor((at.latitude + 90) / size))};
    }
    // The offsets of 180 and 90 in of keep column and row from going negative on the globe, so the
    // dashes only separate. Belém Tower at zoom 0 gives spots-0-1-1.
    std::string key(std::string_view prefix) const {
        return std::string(prefix) + std::to_string(zoom) + "-" + std::to_string(column) + "-" +
               std::to_string(row);
    }
    // Reverses key. A wrong prefix or a malformed rest gives nothing instead of throwing.
    static std::optional<Cell> fromKey(std::string_view key, std::string_view prefix) {
        if (!key.starts_with(prefix)) {
            return std::nullopt;
        }
        Cell cell;
        char tail = 0;
        const std::string rest(key.substr(prefix.size()));
        // The extra %c catches anything after the row: 3-10-7 reads three values and passes,
        // 3-10-7x reads four and is refused, and 3-10 reads only two.
        if (std::sscanf(rest.c_str(), "%d-%lld-%lld%c", &cell.zoom, &cell.column, &cell.row, &tail) != 3) {
            return std::nullopt;
        }
        return cell;
    }
};

// What a cluster or a cell spans: the mean of its members' positions and their box.
struct Extent {
    double latitudeSum = 0;
    double longitudeSum = 0;
    int count = 0;
    // Starts inside out, south at 90 and north at -90, so the first position added sets all four
    // sides. It is no usable box until then.
    GeoBounds box{90, 180, -90, -180};

    void add(GeoPoint at) {
        latitudeSum += at.latitude;
        longitudeSum += at.longitude;
        ++count;
        box.south = std::min(box.south, at.latitude);
        box.north = std::max(box.north, at.latitude);
        box.west = std::min(box.west, at.longitude);
        box.east = std::max(box.east, at.longitude);
    }
    // Needs at least one position, as it divides by the count. Both maps create an extent only
    // when they have a position to add.
    GeoPoint center() const { return GeoPoint{latitudeSum / count, longitudeSum / count}; }
};

OrderedJSON boundsRecord(const GeoBounds& box) {
    return OrderedJSON::Object{{"__typename", "PhotoMapBounds"},
                               {"south", box.south},
                               {"west", box.west},
                               {"north", box.north},
                               {"east", box.east}};
}

OrderedJSON spotPhoto(const PublicSpot& spot, int number, const std::string& baseURL) {
    // Gives every spot a block of 100 ids. Sydney Opera House has index 7, so its photo 12 is
    // 100712. Numbers start at 1, and spotMediaJPEG refuses the 0 of each block.
    const std::int64_t id = 100000 + spotIndex(spot) * 100 + number;
    const std::string address = baseURL + std::string(spotsMediaPath) + std::to_string(id);
    return OrderedJSON::Object{{"__typename", "SpotPhoto"},
                               {"id", id},
                               {"reactionCount", static_cast<std::int64_t>(number % 5)},
                               {"title", std::string(spot.name) + " " + std::to_string(number)},
                               {"url", address + ".jpg"},
                               {"thumbnailUrl", address + "-thumb.jpg"},
                               {"photographerName", photographers[number % 3]},
                               {"photographerSlug", photographers[number % 3]},
                               {"latitude", spot.latitude},
                               {"longitude", spot.longitude},
                               {"capturedAt", nullptr},
                               {"timezone", nullptr},
                               {"camera", nullptr},
                               {"lens", nullptr},
                               {"iso", nullptr},
                               {"aperture", nullptr},
                               {"exposureTime", nullptr},
                               {"focalLength", nullptr},
                               {"rotation", static_cast<std::int64_t>(0)},
                               {"originalRotation", static_cast<std::int64_t>(0)},
                               {"editedImages", OrderedJSON::Array{}}};
}

OrderedJSON spotsMap(const OrderedJSON* variables, const std::string& baseURL) {
    const GeoBounds bounds = boundsOf(variables);
    const int zoom = zoomOf(variables);
    // The lead of a cluster is its spot with the most photos, the first listed among equals.
    std::map<Cell, std::vector<const PublicSpot*>> clusters;
    // Spots outside the view are dropped before grouping, so a cell cut by the view's edge counts,
    // and is led by, only the members inside it.
    for (const PublicSpot& spot : publicSpots) {
        if (bounds.contains(GeoPoint{spot.latitude, spot.longitude})) {
            clusters[Cell::of(GeoPoint{spot.latitude, spot.longitude}, zoom)].push_back(&spot);
        }
    }
    OrderedJSON::Array entries;
    for (const auto& [cell, members] : clusters) {
        // A cell enters the map together with its first spot, so front always exists. For the two
        // Ribeira spots at zoom 18 the lead is Ribeira with 6 photos against 5, and the entry
        // shows 11.
        const PublicSpot* lead = members.front();
        Extent extent;
        std::int64_t photos = 0;
        for (const PublicSpot* spot : members) {
            if (spot->photos > lead->photos) {
                lead = spot;
            }
            extent.add(GeoPoint{spot->latitude, spot->longitude});
            photos += spot->photos;
        }
        const GeoPoint center = extent.center();
        // The entry stands at the mean of its members' positions, while its id, city and picture
        // are those of the lead.
        entries.push_back(OrderedJSON::Object{{"__typename", "SpotMarker"},
                                              {"key", cell.key("spots-")},
                                              {"spotId", spotId(*lead)},
                                              {"latitude", center.latitude},
                                              {"longitude", center.longitude},
                                              {"bounds", boundsRecord(extent.box)},
                                              {"photoCount", photos},
                                              {"spotCount", static_cast<std::int64_t>(members.size())},
                                              {"city", lead->city},
                                              {"representative", spotPhoto(*lead, 1, baseURL)}});
    }
    return OrderedJSON::Object{{"spotsMap", std::move(entries)}};
}

OrderedJSON spot(const OrderedJSON* variables, const std::string& baseURL) {
    const PublicSpot* found = spotById(text(variables, "id"));
    if (!found) {
        // An unknown id is answered with a null spot, where spotSunPlan throws for it.
        return OrderedJSON::Object{{"spot", nullptr}};
    }
    const OrderedJSON* pageVariable = member(variables, "page");
    // A page left out or sent as null means the first one. A value of another type still throws in
    // number.
    const int page =
        pageVariable && !pageVariable->isNull() ? static_cast<int>(number(variables, "page")) : 1;
    if (page < 1) {
        throw std::invalid_argument("The page starts at 1");
    }
    // Rounds up: Belém Tower's 14 photos make (14 + 11) / 12 = 2 pages, and Sydney's 12 make 23 /
    // 12 = 1.
    const int totalPages = (found->photos + spotPhotosPerPage - 1) / spotPhotosPerPage;
    OrderedJSON::Array photos;
    // Numbers run from 1, so page 2 of Belém Tower holds photos 13 and 14. A page past the last
    // gives an empty list and no next page.
    for (int n = (page - 1) * spotPhotosPerPage + 1; n <= std::min(found->photos, page * spotPhotosPerPage);
         ++n) {
        photos.push_back(spotPhoto(*found, n, baseURL));
    }
    return OrderedJSON::Object{
        {"spot",
         OrderedJSON::Object{
             {"__typename", "Spot"},
             {"id", spotId(*found)},
             {"name", found->name},
             {"latitude", found->latitude},
             {"longitude", found->longitude},
             {"photoCount", static_cast<std::int64_t>(found->photos)},
             {"representative", spotPhoto(*found, 1, baseURL)},
             {"photos", OrderedJSON::Object{
                            {"__typename", "SpotPhotoConnection"},
                            {"photos", std::move(photos)},
                            {"pageInfo",
                             OrderedJSON::Object{{"__typename", "PageInfo"},
                                                 {"page", static_cast<std::int64_t>(page)},
                                                 {"hasNextPage", page < totalPages},
                                                 {"totalPages", static_cast<std::int64_t>(totalPages)}}}}}}}};
}

// ---- the user's own photo map ----

struct PlacedPhoto {
    // Points into the vector given to placed and owns nothing, so that vector has to stay
    // unchanged while these are in use.
    const ReceivedPhoto* photo;
    GeoPoint at;
    // Width first, then height; none when the picture's size could not be read.
    std::optional<std::pair<int, int>> size;
};

// Leaves out photos without a position, so neither the map nor its totals count them. The stored
// pair is latitude, then longitude.
std::vector<PlacedPhoto> placed(const std::vector<ReceivedPhoto>& received) {
    std::vector<PlacedPhoto> out;
    for (const ReceivedPhoto& photo : received) {
        if (const auto& position = photo.placement.position) {
            out.push_back({&photo, GeoPoint{position->first, position->second}, photo.placement.size});
        }
    }
    return out;
}

// Written by photoMap and expected by photoMapPhotos. It differs from the prefix of the spots map,
// so a key from that map is not taken for a photo cell.
constexpr const char* cellPrefix = "cell-";

OrderedJSON photoMap(const OrderedJSON* variables, const std::vector<ReceivedPhoto>& received) {
    const GeoBounds bounds = boundsOf(variables);
    const int zoom = zoomOf(variables);
    std::map<Cell, Extent> cells;
    for (const PlacedPhoto& photo : placed(received)) {
        if (bounds.contains(photo.at)) {
            // The first photo of a cell creates its extent and later ones add to it, so no extent
            // in the map is empty.
            cells[Cell::of(photo.at, zoom)].add(photo.at);
        }
    }
    OrderedJSON::Array entries;
    for (const auto& [cell, extent] : cells) {
        const GeoPoint center = extent.center();
        entries.push_back(OrderedJSON::Object{{"__typename", "PhotoMapArea"},
                                              {"key", cell.key(cellPrefix)},
                                              {"latitude", center.latitude},
                                              {"longitude", center.longitude},
                                              {"photoCount", static_cast<std::int64_t>(extent.count)},
                                              {"bounds", boundsRecord(extent.box)}});
    }
    return OrderedJSON::Object{{"photoMap", std::move(entries)}};
}

// Lists the photos behind one area of photoMap. The key carries the zoom, so the same Cell::of
// sorts each photo into the same cell again. The view's bounds play no part here, so photos of the
// cell that lay outside the view are listed as well.
OrderedJSON photoMapPhotos(const OrderedJSON* variables, const std::vector<ReceivedPhoto>& received,
                           const std::string& baseURL) {
    const std::string key = text(variables, "cell");
    const double pageSize = number(variables, "pageSize");
    if (pageSize < 1 || pageSize != std::floor(pageSize)) {
        throw std::invalid_argument("The page size must be a whole number from 1");
    }
    const std::optional<Cell> cell = Cell::fromKey(key, cellPrefix);
    std::vector<PlacedPhoto> inCell;
    // A key that cannot be read matches no photo: the answer is an empty list with a total of 0,
    // not an error.
    if (cell) {
        for (const PlacedPhoto& photo : placed(received)) {
            if (Cell::of(photo.at, cell->zoom) == *cell) {
                inCell.push_back(photo);
            }
        }
    }
    // Newest first: the service numbers photos as it takes them in.
    std::sort(inCell.begin(), inCell.end(),
              [](const PlacedPhoto& a, const PlacedPhoto& b) { return a.photo->imageId > b.photo->imageId; });
    OrderedJSON::Array edges;
    // The page size limits the list but not the total: with 30 photos in the cell and a page size
    // of 12, there are 12 edges and a totalCount of 30.
    for (std::size_t i = 0; i < inCell.size() && i < static_cast<std::size_t>(pageSize); ++i) {
        const PlacedPhoto& photo = inCell[i];
        // Gives null for both sides when the photo's size is unknown, so a client never gets a
        // made-up 0.
        const auto dimension = [&](bool width) -> OrderedJSON {
            if (!photo.size) {
                return nullptr;
            }
            return static_cast<std::int64_t>(width ? photo.size->first : photo.size->second);
        };
        edges.push_back(
            OrderedJSON::Object{{"__typename", "Image"},
                                {"id", photo.photo->imageId},
                                {"displayName", photo.photo->name},
                                {"thumbnailUrl", nullptr},
                                {"url", localservice::photoURL(baseURL, photo.photo->imageId, "original")},
                                {"blurhash", nullptr},
                                {"width", dimension(true)},
                                {"height", dimension(false)},
                                {"rotation", static_cast<std::int64_t>(0)},
                                {"originalRotation", static_cast<std::int64_t>(0)},
                                {"city", nullptr},
                                {"country", nullptr},
                                {"place", nullptr},
                                {"editedImages", OrderedJSON::Array{}}});
    }
    return OrderedJSON::Object{
        {"images",
         OrderedJSON::Object{
             {"__typename", "ImageConnection"},
             {"edges", std::move(edges)},
             {"pageInfo", OrderedJSON::Object{{"__typename", "PageInfo"},
                                              {"totalCount", static_cast<std::int64_t>(inCell.size())}}}}}};
}

// Covers every placed photo and takes no bounds. With none placed, the box is still inside out, so
// null is sent in its place.
OrderedJSON photoMapSummary(const std::vector<ReceivedPhoto>& received) {
    Extent extent;
    for (const PlacedPhoto& photo : placed(received)) {
        extent.add(photo.at);
    }
    return OrderedJSON::Object{
        {"photoMapSummary", OrderedJSON::Object{{"__typename", "PhotoMapSummary"},
                                                {"photoCount", static_cast<std::int64_t>(extent.count)},
                                                {"bounds", extent.count > 0 ? boundsRecord(extent.box)
                                                                            : OrderedJSON(nullptr)}}}};
}

// ---- sun plans ----

// The zone of the nearest spot within 300 km; farther out, the whole hours of the longitude.
std::string zoneAt(GeoPoint at) {
    const PublicSpot* nearest = nullptr;
    double best = 0;
    for (const PublicSpot& spot : publicSpots) {
        const double dLatitude = (spot.latitude - at.latitude) * std::numbers::pi / 180;
        // May exceed 180 degrees across the date line without harm, because the squared sine of
        // its half comes out the same: 330 degrees counts like 30.
        const double dLongitude = (spot.longitude - at.longitude) * std::numbers::pi / 180;
        const double a =
            std::pow(std::sin(dLatitude / 2), 2) + std::cos(at.latitude * std::numbers::pi / 180) *
                                                       std::cos(spot.latitude * std::numbers::pi / 180) *
                                                       std::pow(std::sin(dLongitude / 2), 2);
        // The haversine distance on a sphere with a radius of 6371 km. The min keeps a rounding
        // error just above 1 from making asin return NaN.
        const double kilometres = 2 * 6371 * std::asin(std::min(1.0, std::sqrt(a)));
        if (!nearest || kilometres < best) {
            nearest = &spot;
            best = kilometres;
        }
    }
    if (nearest && best <= 300) {
        return zoneName(*nearest);
    }
    // One hour for every 15 degrees, to the nearest: longitude 139.7 gives 9 and -100 gives -7.
    const int hours = std::clamp(static_cast<int>(std::round(at.longitude / 15)), -12, 12);
    // The database's fixed zones count the other way round: Etc/GMT-9 is nine hours east.
    if (hours == 0) {
        // Longitudes less than 7.5 degrees from Greenwich end up here; the names below need a
        // number other than 0.
        return "Etc/GMT";
    }
    // The sign in the name is therefore turned round: 9 becomes Etc/GMT-9 and -7 becomes
    // Etc/GMT+7.
    return hours > 0 ? "Etc/GMT-" + std::to_string(hours) : "Etc/GMT+" + std::to_string(-hours);
}

std::string isoTime(SunInstant at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return out;
}

// Turns an absent time into JSON null, so the member is still there on a day that has no such
// moment.
OrderedJSON isoOrNull(const std::optional<SunInstant>& at) {
    return at ? OrderedJSON(isoTime(*at)) : OrderedJSON(nullptr);
}

OrderedJSON numberOrNull(const std::optional<double>& value) {
    return value ? OrderedJSON(*value) : OrderedJSON(nullptr);
}

OrderedJSON sunPosition(const SunPosition& position) {
    return OrderedJSON::Object{{"__typename", "SunPosition"},
                               {"at", isoTime(position.at)},
                               {"azimuth", position.azimuth},
                               {"elevation", position.elevation}};
}

// Plans one day at a public spot in the spot's own time zone. An unknown spot, an unknown zone and
// a date that cannot be planned all throw, so past those checks the day is complete.
OrderedJSON spotSunPlan(const OrderedJSON* variables) {
    const std::string id = text(variables, "id");
    const PublicSpot* found = spotById(id);
    if (!found) {
        throw std::invalid_argument("No spot " + id);
    }
    const std::string date = text(variables, "date");
    const std::string zoneId = zoneName(*found);
    const auto zone = Text::TimeZone::named(zoneId);
    const auto day = zone ? SunPlanner::plan(date, *zone, found->latitude, found->longitude) : std::nullopt;
    if (!day) {
        throw std::invalid_argument("No day " + date);
    }
    // The instant asked for, else the solar noon.
    SunInstant selected = day->solarNoon;
    // A text that is no instant keeps the solar noon, but a value that is not a text at all throws
    // in text.
    if (const OrderedJSON* instant = member(variables, "instant"); instant && !instant->isNull()) {
        if (auto at = SunPlanFormat::instant(text(variables, "instant"))) {
            selected = *at;
        }
    }
    OrderedJSON::Array samples;
    for (const SunPosition& position : day->path(30 * 60)) {
        samples.push_back(sunPosition(position));
    }
    // The evening's hour goes out as goldenHourStart and goldenHourEnd, the morning's under names
    // of its own. If one is absent, both of its ends are null.
    const auto morning = day->morningGoldenHour();
    const auto evening = day->eveningGoldenHour();
    return OrderedJSON::Object{
        {"spotSunPlan",
         OrderedJSON::Object{
             {"__typename", "SpotSunPlan"},
             {"date", date},
             {"timezone", zoneId},
             {"state", std::string(rawValue(day->state))},
             {"latitude", found->latitude},
             {"longitude", found->longitude},
             {"sunriseAzimuth", numberOrNull(day->sunriseAzimuth)},
             {"sunsetAzimuth", numberOrNull(day->sunsetAzimuth)},
             {"sunrise", isoOrNull(day->sunrise)},
             {"sunset", isoOrNull(day->sunset)},
             {"goldenHourStart", isoOrNull(evening ? std::optional(evening->lower) : std::nullopt)},
             {"goldenHourEnd", isoOrNull(evening ? std::optional(evening->upper) : std::nullopt)},
             {"morningGoldenHourStart", isoOrNull(morning ? std::optional(morning->lower) : std::nullopt)},
             {"morningGoldenHourEnd", isoOrNull(morning ? std::optional(morning->upper) : std::nullopt)},
             {"selected", sunPosition(day->position(selected))},
             {"samples", std::move(samples)}}}};
}

// Answers with the time zone of the place alone and computes no sun positions. The poles and the
// longitudes 180 and -180 are accepted.
OrderedJSON sunPlan(const OrderedJSON* variables) {
    const GeoPoint at{number(variables, "latitude"), number(variables, "longitude")};
    if (std::fabs(at.latitude) > 90 || std::fabs(at.longitude) > 180) {
        throw std::invalid_argument("The coordinate is outside the globe");
    }
    const std::string date = text(variables, "date");
    // Only checks that the date is a real day, for which UTC will do; the start of the day itself
    // is not used.
    if (!SunPlanFormat::startOfDay(date, Text::TimeZone::utc())) {
        throw std::invalid_argument("No day " + date);
    }
    return OrderedJSON::Object{
        {"sunPlan", OrderedJSON::Object{{"__typename", "SpotSunPlan"}, {"timezone", zoneAt(at)}}}};
}

} // namespace

// Reads a path back into a spot and a photo number and draws that photo. The picture depends on
// nothing but the path, so the same address gives the same image each time. Every name that
// spotPhoto could not have written gets nothing.
std::optional<std::string> spotMediaJPEG(std::string_view path) {
    if (!path.starts_with(spotsMediaPath) || !path.ends_with(".jpg")) {
        return std::nullopt;
    }
    std::string_view name = path.substr(spotsMediaPath.size());
    // Drops the four characters of .jpg; the six of -thumb go next, so that only the number is
    // left.
    name.remove_suffix(4);
    const bool thumb = name.ends_with("-thumb");
    if (thumb) {
        name.remove_suffix(6);
    }
    std::int64_t id = 0;
    // The number has to reach the end of the name, so 100712x is refused. from_chars skips no
    // spaces and takes no plus sign.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (name.empty() || error != std::errc() || end != name.data() + name.size()) {
        return std::nullopt;
    }
    // Only the photos the spots operations give out: 100000 + spot × 100 + its number from 1.
    if (id < 100000) {
        // Keeps the division and remainder below to numbers from 0 up.
        return std::nullopt;
    }
    // 100712 gives index 7 and photo 12, the last one of Sydney Opera House; 100713 and 100700 are
    // refused. The index is tested first below, because the photo count is read through it.
    const std::int64_t index = (id - 100000) / 100;
    const int photoNumber = static_cast<int>((id - 100000) % 100);
    if (index >= static_cast<std::int64_t>(std::size(publicSpots)) || photoNumber < 1 ||
        photoNumber > publicSpots[index].photos) {
        return std::nullopt;
    }
    const int width = thumb ? 400 : 1200;
    const int height = thumb ? 300 : 900;
    // A hue of its own per photo, a lower horizon the later in the spot's list.
    const double hue = std::fmod(static_cast<double>(index) * 0.37 + photoNumber * 0.11, 1.0);
    // The share of the height that is sky: for Sydney's 12 photos it goes from about 0.52 for the
    // first to 0.75 for the last.
    const double horizon = 0.5 + 0.25 * photoNumber / publicSpots[index].photos;
    const auto channel = [](double value) {
        // Clamps first, since converting a number outside the byte's range is undefined. Adding
        // 0.5 rounds to the nearest value, and 1.0 becomes 255.5, which is cut to 255.
        return static_cast<std::uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5);
    };
    Bitmap bitmap{width, height, Bitmap::Layout::rgb, {}};
    // Three bytes for each pixel, rows packed without padding; the pixel address in the loop
    // relies on this layout.
    bitmap.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Half a pixel is added so that the colour is taken at the pixel's centre, strictly
        // between 0 and 1.
        const double v = (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            double r = 0, g = 0, b = 0;
            if (v < horizon) {
                // Grows from 0 at the top to 1 at the horizon, where the blue has fallen from 0.85
                // to 0.40 and red and green have risen by an amount set by the hue.
                const double glow = v / horizon;
                r = 0.35 + 0.6 * glow * (0.6 + 0.4 * std::sin(hue * 6.283));
                g = 0.45 + 0.35 * glow * (0.5 + 0.5 * std::cos(hue * 6.283));
                b = 0.85 - 0.45 * glow;
            } else {
                // Brightness waves from left to right between 0.15 and 0.35, and the hue shifts
                // the wave from photo to photo.
                const double ground = 0.25 + 0.1 * std::sin(u * 23.0 + hue * 9.0);
                r = ground * (0.8 + hue * 0.4);
                g = ground * 1.2;
                b = ground * 0.8;
            }
            std::uint8_t* pixel = &bitmap.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            pixel[0] = channel(r);
            pixel[1] = channel(g);
            pixel[2] = channel(b);
        }
    }
    return ImageSource::encoded(bitmap, ImageSource::Encoding::jpeg);
}

// Finds where a stored picture was taken, from its own metadata. An empty path, unreadable
// properties or a missing position all give an empty placement, so a size never comes without a
// position.
PhotoPlacement placementOf(const std::string& storedPath) {
    if (storedPath.empty()) {
        return {};
    }
    const auto properties = ImageSource::properties(storedPath);
    auto position = properties ? localservice::exifPosition(*properties) : std::nullopt;
    if (!position) {
        return {};
    }
    return {.position = position, .size = ImageSource::pixelSize(storedPath)};
}

// Lists the same names that spotsData handles. A new operation has to go into both, because
// spotsData throws for a name it does not know.
bool isSpotsOperation(std::string_view operation) {
    return operation == "SpotsMap" || operation == "Spot" || operation == "SpotSunPlan" ||
           operation == "DesktopSunPlan" || operation == "DesktopPhotoMap" ||
           operation == "DesktopPhotoMapPhotos" || operation == "DesktopPhotoMapSummary";
}

// The variables may be null: a builder that needs one throws std::invalid_argument, which the
// caller has to expect. The summary reads none, and only the photo map operations look at the
// received photos.
OrderedJSON spotsData(std::string_view operation, const OrderedJSON* variables,
                      const std::vector<ReceivedPhoto>& received, const std::string& baseURL) {
    if (operation == "SpotsMap") {
        return spotsMap(variables, baseURL);
    }
    if (operation == "Spot") {
        return spot(variables, baseURL);
    }
    if (operation == "SpotSunPlan") {
        return spotSunPlan(variables);
    }
    if (operation == "DesktopSunPlan") {
        return sunPlan(variables);
    }
    if (operation == "DesktopPhotoMap") {
        return photoMap(variables, received);
    }
    if (operation == "DesktopPhotoMapPhotos") {
        return photoMapPhotos(variables, received, baseURL);
    }
    if (operation == "DesktopPhotoMapSummary") {
        return photoMapSummary(received);
    }
    throw std::invalid_argument("Not a spots operation: " + std::string(operation));
}

} // namespace korvane::testing
