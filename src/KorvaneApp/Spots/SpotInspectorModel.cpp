/*
 * Holds the inspector's observable state for the selected pin and derives the displayed values
 * from it. Selecting another place clears the loaded state, raises generation_ and starts a detail
 * load and, unless the zone is cached, a zone lookup. The two tasks run independently and compare
 * the generation they started under with the current one before publishing, so a late answer
 * cannot land on another place. The getters compute on demand, generally preferring loaded detail
 * to what the pin carries, and the day keys and sun plan stay empty until a zone is known.
 */
#include "KorvaneApp/Spots/SpotInspectorModel.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

constexpr std::size_t photosShown = 8;

} // namespace

SpotInspectorModel::SpotInspectorModel(SpotInspectorLoaders loaders, std::function<SunInstant()> now,
                                       ErrorDescriber describe)
    : loaders_(std::move(loaders))
    , now_(std::move(now))
    , describe_(std::move(describe)) {}

// Cache key for zones_. Pins other than dropped ones use their own id. A dropped pin at 48.8566,
// 2.3522 becomes "dropped:48.857,2.352", so drops that round to the same thousandths share a
// cached zone.
std::string SpotInspectorModel::zoneKey(const SpotPin& pin) {
    if (!std::holds_alternative<SpotPin::Dropped>(pin.kind)) {
        return pin.id;
    }
    // The key is an identifier, not a text for the user: always a point, whatever LC_NUMERIC says.
    const auto thousandths = [](double degrees) {
        // Rounding to whole thousandths first lets integer formatting do the rest. The sign is
        // written apart from the digits because -0.5 gives -500, whose whole part is 0 and would
        // lose its minus. A tiny negative such as -0.0001 rounds to 0 and prints without one.
        const long long value = std::llround(degrees * 1000);
        const long long magnitude = value < 0 ? -value : value;
        char text[48];
        std::snprintf(text, sizeof text, "%s%lld.%03lld", value < 0 ? "-" : "", magnitude / 1000,
                      magnitude % 1000);
        return std::string(text);
    };
    return "dropped:" + thousandths(pin.coordinate.latitude) + "," + thousandths(pin.coordinate.longitude);
}

Text::TimeZone SpotInspectorModel::estimatedZone(double longitude) {
    // Fifteen degrees of longitude make one hour: -74 / 15 is about -4.93, which rounds to -5 and
    // gives an offset of -18000 seconds. The finite check must precede the cast, since converting
    // NaN or infinity to int is undefined.
    const double hours = std::round(longitude / 15);
    if (std::isfinite(hours)) {
        if (auto zone = Text::TimeZone::fixedOffset(static_cast<int>(hours) * 3600)) {
            return *zone;
        }
    }
    return *Text::TimeZone::fixedOffset(0);
}

void SpotInspectorModel::select(const std::optional<SpotPin>& next) {
    const auto& current = pin.get();
    if (next && current && samePlace(*next, *current)) {
        // Fresh data for the same place (a cover, a count, the same spot merged otherwise at
        // another zoom) neither reloads nor resets anything.
        if (*next != *current) {
            pin.set(next);
        }
        return;
    }
    if (!next && !current) {
        return;
    }
    // Cancelling is a request that a finishing task may miss, so the raised number is what marks
    // earlier loads as stale.
    ++generation_;
    if (detailTask_) {
        detailTask_->cancel();
    }
    if (zoneTask_) {
        zoneTask_->cancel();
    }
    // dayOffset is not reset here, so the chosen day shift carries over to the next place.
    pin.set(next);
    detail.set(std::nullopt);
    detailFailure.set(std::nullopt);
    // A superseded load returns without clearing this flag, so it has to be cleared here, above
    // all when nothing is selected next.
    isLoadingDetail.set(false);
    zoneIsEstimate.set(false);
    if (!next) {
        timeZone.set(std::nullopt);
        return;
    }
    // A cached zone is shown at once and spares the lookup. It needs no estimate mark, because the
    // map holds only answered zones.
    const auto cached = zones_.find(zoneKey(*next));
    timeZone.set(cached == zones_.end() ? std::nullopt : std::optional<Text::TimeZone>(cached->second));
    loadDetail(*next);
    if (!timeZone.get()) {
        resolveZone(*next);
    }
}

// Starts the load that fits the pin's kind, replacing one still running. Detail already shown
// stays in place meanwhile, so a retry does not blank the pane; select() is what clears it.
void SpotInspectorModel::loadDetail(const SpotPin& shown) {
    const int number = generation_;
    if (detailTask_) {
        detailTask_->cancel();
    }
    isLoadingDetail.set(true);
    detailFailure.set(std::nullopt);
    auto loaders = loaders_;
    detailTask_ = lifetime_.spawn([this, loaders, shown, number]() -> Async<void> {
        std::optional<SpotDetail> loaded;
        std::exception_ptr error;
        try {
            if (const auto* spot = std::get_if<SpotPin::Spot>(&shown.kind)) {
                loaded = co_await loaders.spot(spot->id, shown.place);
            } else if (const auto* shots = std::get_if<SpotPin::Shots>(&shown.kind)) {
                loaded = co_await loaders.shots(shots->cell);
            } else {
                // A dropped pin has no stored detail, so one is built from the geocoder's answer,
                // with a photo count of 0 and a fixed title when no name is found.
                const auto name = co_await loaders.place(shown.coordinate);
                loaded = SpotDetail{
                    name.name.value_or("Dropped Pin"), name.area, 0, std::nullopt, {}, std::nullopt};
            }
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Held until the generation check below, so a failure for a place no longer selected
            // is not shown.
            error = std::current_exception();
        }
        if (generation_ != number) {
            co_return;
        }
        if (error) {
            if (isCancellation(error)) {
                co_return;
            }
            detailFailure.set(describe_(error, "Couldn’t load this place"));
            isLoadingDetail.set(false);
            co_return;
        }
        // retry() replaces the task without raising the generation, so a superseded load that
        // still succeeds passes the number check and is stopped here.
        if (isCancelled()) {
            co_return;
        }
        detail.set(std::move(loaded));
        isLoadingDetail.set(false);
    });
}

// Looks up the zone and falls back to an estimate when the lookup fails or answers with none. The
// key and day are worked out before the task starts, so they belong to the pin that was asked
// about.
void SpotInspectorModel::resolveZone(const SpotPin& shown) {
    const int number = generation_;
    if (zoneTask_) {
        zoneTask_->cancel();
    }
    const std::string key = zoneKey(shown);
    // The device's today: the place's zone is what is being looked up.
    const std::string day = SunPlanFormat::dayKey(now_(), Text::TimeZone::current());
    auto lookup = loaders_.timeZone;
    zoneTask_ = lifetime_.spawn([this, lookup, shown, key, day, number]() -> Async<void> {
        std::optional<Text::TimeZone> zone;
        try {
            zone = co_await lookup(shown, day);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // No answer: the estimate from the longitude stands in.
        }
        if (generation_ != number || isCancelled()) {
            co_return;
        }
        if (zone) {
            zones_.insert_or_assign(key, *zone);
            timeZone.set(zone);
            zoneIsEstimate.set(false);
        } else {
            // The coordinate is read now, not at the start, so detail that arrived during the
            // lookup can supply the spot's own longitude.
            timeZone.set(estimatedZone(placeCoordinate().value_or(shown.coordinate).longitude));
            zoneIsEstimate.set(true);
        }
    });
}

// Reloads the detail in any case, but asks for the zone again only when it is missing or
// estimated; an answered zone is kept.
void SpotInspectorModel::retry() {
    const auto shown = pin.get();
    if (!shown) {
        return;
    }
    loadDetail(*shown);
    if (!timeZone.get() || zoneIsEstimate.get()) {
        resolveZone(*shown);
    }
}

void SpotInspectorModel::shiftDay(int delta) {
    // The sum is made in long long so that a large delta cannot overflow int before the clamp.
    // From 360, a delta of 10 stops at 366.
    const long long next = static_cast<long long>(dayOffset.get()) + delta;
    dayOffset.set(static_cast<int>(std::clamp(next, -366LL, 366LL)));
}

std::string SpotInspectorModel::title() const {
    if (const auto& loaded = detail.get()) {
        return loaded->title;
    }
    if (const auto& shown = pin.get()) {
        return shown->title;
    }
    return "";
}

std::string SpotInspectorModel::subtitle(const Text::Locale& locale) const {
    const auto& shown = pin.get();
    if (!shown) {
        return "";
    }
    const auto& loaded = detail.get();
    std::vector<std::string> parts;
    const std::optional<std::string> place = loaded && loaded->place ? loaded->place : shown->place;
    // The place is left out when the title already says the same.
    if (place && *place != title()) {
        parts.push_back(*place);
    }
    if (std::holds_alternative<SpotPin::Dropped>(shown->kind)) {
        parts.push_back(SpotPin::coordinateText(shown->coordinate.latitude, shown->coordinate.longitude));
    } else {
        // Once detail is loaded its count replaces the pin's, even when it is 0, and then no count
        // is shown.
        const std::int64_t count = loaded ? loaded->photoCount : shown->photoCount;
        if (count > 0) {
            parts.push_back(DisplayFormat::formatPhotoCount(count, locale) + " here");
        }
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i ? " · " : "") + parts[i];
    }
    return text;
}

std::optional<SpotCover> SpotInspectorModel::cover() const {
    // Detail that has no cover does not hide the pin's own.
    if (const auto& loaded = detail.get(); loaded && loaded->cover) {
        return loaded->cover;
    }
    if (const auto& shown = pin.get()) {
        return shown->cover;
    }
    return std::nullopt;
}

std::vector<SpotPhotoItem> SpotInspectorModel::photos() const {
    const auto& loaded = detail.get();
    if (!loaded) {
        return {};
    }
    // Taking the smaller size keeps the end iterator in range: 3 loaded photos give 3, and 20 give
    // the first 8.
    const auto end =
        loaded->photos.begin() + static_cast<std::ptrdiff_t>(std::min(loaded->photos.size(), photosShown));
    return std::vector<SpotPhotoItem>(loaded->photos.begin(), end);
}

std::optional<std::string> SpotInspectorModel::todayKey() const {
    const auto& zone = timeZone.get();
    if (!zone) {
        return std::nullopt;
    }
    // Today is the place's own date: at 23:30 on 1 May in New York, a pin in Tokyo is already on 2
    // May.
    return SunPlanFormat::dayKey(now_(), *zone);
}

std::optional<std::string> SpotInspectorModel::shownDayKey() const {
    const auto& zone = timeZone.get();
    const auto today = todayKey();
    if (!zone || !today) {
        return std::nullopt;
    }
    const auto start = SunPlanFormat::startOfDay(*today, *zone);
    if (!start) {
        return std::nullopt;
    }
    // The shift goes through the zone and not through multiples of 86,400 seconds, since a day
    // with a clock change can last 23 or 25 hours.
    const auto shifted = zone->addingDays(*start, dayOffset.get());
    if (!shifted) {
        return std::nullopt;
    }
    return SunPlanFormat::dayKey(*shifted, *zone);
}

bool SpotInspectorModel::samePlace(const SpotPin& a, const SpotPin& b) {
    if (a.id != b.id) {
        return false;
    }
    if (std::holds_alternative<SpotPin::Spot>(a.kind) && std::holds_alternative<SpotPin::Spot>(b.kind)) {
        return std::get<SpotPin::Spot>(a.kind).id == std::get<SpotPin::Spot>(b.kind).id;
    }
    // The comparison is exact, so a dropped pin moved even slightly counts as a new place and is
    // loaded afresh.
    return a.coordinate == b.coordinate;
}

std::optional<GeoPoint> SpotInspectorModel::placeCoordinate() const {
    const auto& shown = pin.get();
    if (!shown) {
        return std::nullopt;
    }
    const auto* spot = std::get_if<SpotPin::Spot>(&shown->kind);
    if (!spot) {
        return shown->coordinate;
    }
    if (const auto& loaded = detail.get(); loaded && loaded->coordinate) {
        return loaded->coordinate;
    }
    // A spot is named by the zoom-18 tile it lies in: a few metres from it, where the middle of
    // a merged pin can be a hundred kilometres off.
    if (spot->spotCount > 1) {
        // An id that does not parse as a tile key falls through to the pin's coordinate.
        if (const auto tile = SpotTile::fromKey(spot->id)) {
            return tile->center();
        }
    }
    return shown->coordinate;
}

// Plans the sun for the shown day, which needs a position, a zone and a day key together. While
// the zone is still being looked up there is no plan.
std::optional<SunDay> SpotInspectorModel::sunDay() const {
    const auto at = placeCoordinate();
    const auto& zone = timeZone.get();
    const auto key = shownDayKey();
    if (!at || !zone || !key) {
        return std::nullopt;
    }
    return SunPlanner::plan(*key, *zone, at->latitude, at->longitude);
}

} // namespace korvane
