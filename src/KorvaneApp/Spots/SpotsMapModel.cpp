#include "KorvaneApp/Spots/SpotsMapModel.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Text/Text.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

constexpr std::size_t coversPerLoad = 40;
constexpr std::size_t coversAtOnce = 4;
// The deepest zoom a map query asks for (that of the narrowest span).
constexpr int deepestZoom = 20;

bool matches(const SpotPin& pin, const std::string& search) {
    return Text::containsIgnoringCaseAndDiacritics(pin.title, search) ||
           (pin.place && Text::containsIgnoringCaseAndDiacritics(*pin.place, search));
}

} // namespace

SpotsMapModel::SpotsMapModel(SpotsMapLoaders loaders, Clock& clock, Clock::Duration debounce,
                             ErrorDescriber describe)
    : loaders_(std::move(loaders))
    , clock_(clock)
    , debounce_(debounce)
    , describe_(std::move(describe)) {}

SpotPin SpotsMapModel::droppedPin(GeoPoint at) {
    return SpotPin{SpotPin::droppedId, SpotPin::Dropped{}, at, std::nullopt,
                   "Dropped Pin",      std::nullopt,       0,  std::nullopt};
}

SpotPin SpotsMapModel::withCachedCover(const SpotPin& pin) const {
    const auto* shots = std::get_if<SpotPin::Shots>(&pin.kind);
    if (!shots || pin.cover) {
        return pin;
    }
    const auto& cached = covers.get();
    const auto found = cached.find(shots->cell);
    if (found == cached.end()) {
        return pin;
    }
    SpotPin covered = pin;
    covered.cover = found->second;
    return covered;
}

bool SpotsMapModel::belongsToSource(const SpotPin& pin) const {
    if (std::holds_alternative<SpotPin::Spot>(pin.kind)) {
        return source.get() == SpotsMapSource::spots;
    }
    if (std::holds_alternative<SpotPin::Shots>(pin.kind)) {
        return source.get() == SpotsMapSource::shots;
    }
    return true;
}

std::vector<SpotPin> SpotsMapModel::shownPins() const {
    const std::string search = std::string(Text::trimmingBytes(filter.get(), Text::asciiWhiteSpace));
    std::vector<SpotPin> shown;
    for (const auto& pin : pins.get()) {
        if (search.empty() || matches(pin, search)) {
            shown.push_back(withCachedCover(pin));
        }
    }
    const auto& selected = selection.get();
    if (selected && !std::holds_alternative<SpotPin::Dropped>(selected->kind) && belongsToSource(*selected)) {
        // Against the shown list, so a selection the filter hides stays on the map.
        const bool listed = std::any_of(shown.begin(), shown.end(),
                                        [&](const SpotPin& pin) { return pin.id == selected->id; });
        if (!listed) {
            shown.push_back(withCachedCover(*selected));
        }
    }
    if (const auto& pin = dropped.get()) {
        shown.push_back(*pin);
    }
    return shown;
}

std::vector<SpotPin> SpotsMapModel::suggestions(std::string_view text, std::size_t limit) const {
    const std::string search(Text::trimmingBytes(text, Text::asciiWhiteSpace));
    if (search.empty()) {
        return {};
    }
    std::vector<SpotPin> found;
    for (const auto& pin : pins.get()) {
        if (matches(pin, search)) {
            found.push_back(pin);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const SpotPin& a, const SpotPin& b) { return a.photoCount > b.photoCount; });
    if (found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

void SpotsMapModel::updateViewport(double centerLatitude, double centerLongitude, double latitudeDelta,
                                   double longitudeDelta) {
    const SpotsViewport next{{centerLatitude, centerLongitude}, latitudeDelta, longitudeDelta};
    if (viewport.get() == next && !awaitingRegion_) {
        return;
    }
    viewport.set(next);
    scheduleReload(debounce_);
}

void SpotsMapModel::scheduleReload(Clock::Duration after) {
    const auto region = viewport.get();
    if (!region) {
        return;
    }
    const int number = ++generation_;
    if (request_) {
        request_->cancel();
    }
    awaitingRegion_ = false;
    const SpotsMapSource from = source.get();
    auto loader = from == SpotsMapSource::spots ? loaders_.spots : loaders_.shots;
    isLoading.set(true);
    request_ = lifetime_.spawn([this, number, region, from, loader, after]() -> Async<void> {
        if (after > Clock::Duration::zero() && co_await clock_.sleepReporting(after) == SleepEnd::cancelled) {
            co_return;
        }
        if (isCancelled() || generation_ != number) {
            co_return;
        }
        // The first region shown is seldom the one the map settles on when it has a home
        // area to go to: its pins would be counted and drawn, then replaced. The load waits
        // for the answer, still loading.
        if (homePending_) {
            reloadAfterHome_ = true;
            co_return;
        }
        const auto bounds = GeoBounds::around(region->center.latitude, region->center.longitude,
                                              region->latitudeDelta, region->longitudeDelta);
        const int zoom = MapZoom::level(region->longitudeDelta);
        std::vector<SpotPin> answer;
        std::exception_ptr error;
        try {
            answer = co_await loader(bounds, zoom);
        } catch (...) {
            // Kept to be told below; a cancellation of this load ends it there untouched.
            error = std::current_exception();
        }
        // Called off (a newer load, or the model's end), and an older generation's answer or
        // error, are dropped without touching the model.
        if (isCancelled() || generation_ != number) {
            co_return;
        }
        if (error) {
            isLoading.set(false);
            if (isCancellation(error)) {
                co_return;
            }
            failure.set(describe_(error, "Couldn’t load the map"));
            co_return;
        }
        pins.set(answer);
        failure.set(std::nullopt);
        isLoading.set(false);
        refreshSelection();
        if (from == SpotsMapSource::shots) {
            loadCovers(answer);
        }
    });
}

void SpotsMapModel::refreshSelection() {
    const auto& selected = selection.get();
    if (!selected) {
        return;
    }
    for (const auto& pin : pins.get()) {
        if (pin.id == selected->id) {
            if (pin != *selected) {
                selection.set(pin);
            }
            return;
        }
    }
}

void SpotsMapModel::loadCovers(const std::vector<SpotPin>& loaded) {
    std::vector<const SpotPin*> uncovered;
    for (const auto& pin : loaded) {
        if (!pin.cover) {
            uncovered.push_back(&pin);
        }
    }
    std::stable_sort(uncovered.begin(), uncovered.end(),
                     [](const SpotPin* a, const SpotPin* b) { return a->photoCount > b->photoCount; });
    std::vector<std::string> keys;
    for (const auto* pin : uncovered) {
        const auto* shots = std::get_if<SpotPin::Shots>(&pin->kind);
        if (shots && !coversAsked_.contains(shots->cell) &&
            std::find(keys.begin(), keys.end(), shots->cell) == keys.end()) {
            keys.push_back(shots->cell);
        }
    }
    if (keys.empty()) {
        return;
    }
    if (keys.size() > coversPerLoad) {
        keys.resize(coversPerLoad);
    }
    for (const auto& key : keys) {
        coversAsked_.insert(key);
    }
    // The round before stops after the covers it is asking: those it does not ask any more are
    // asked by a later load.
    const int round = ++coverRound_;
    auto fetch = loaders_.shotsCover;
    const int resets = resets_;
    coverTask_ = lifetime_.spawn([this, fetch, keys, resets, round]() -> Async<void> {
        for (std::size_t from = 0; from < keys.size(); from += coversAtOnce) {
            const std::size_t to = std::min(from + coversAtOnce, keys.size());
            std::vector<Task<std::optional<SpotCover>>> group;
            for (std::size_t i = from; i < to; ++i) {
                auto one = [fetch, key = keys[i]]() -> Async<std::optional<SpotCover>> {
                    try {
                        co_return co_await fetch(key);
                    } catch (const CancellationError&) {
                        throw;
                    } catch (...) {
                        // A cover that fails is no cover; a later load asks again.
                        co_return std::nullopt;
                    }
                };
                group.push_back(spawn(GuiThread::executor(), std::move(one)));
            }
            std::vector<std::optional<SpotCover>> results;
            for (auto& task : group) {
                try {
                    results.push_back(co_await task);
                } catch (const CancellationError&) {
                    // Called off: so are the covers still coming.
                    for (auto& pending : group) {
                        pending.cancel();
                    }
                    throw;
                } catch (...) {
                    results.push_back(std::nullopt); // as a failed cover: a later load asks again
                }
            }
            if (resets_ != resets) {
                co_return;
            }
            for (std::size_t i = 0; i < results.size(); ++i) {
                const auto& key = keys[from + i];
                if (results[i]) {
                    covers.modify([&](auto& all) { all[key] = *results[i]; });
                } else {
                    coversAsked_.erase(key);
                }
            }
            if (round != coverRound_) {
                const auto& stored = covers.get();
                for (const auto& key : keys) {
                    if (!stored.contains(key)) {
                        coversAsked_.erase(key);
                    }
                }
                co_return;
            }
        }
    });
}

void SpotsMapModel::setSource(SpotsMapSource next) {
    if (source.get() == next) {
        return;
    }
    source.set(next);
    pins.set({});
    failure.set(std::nullopt);
    if (const auto& selected = selection.get();
        selected && !std::holds_alternative<SpotPin::Dropped>(selected->kind)) {
        selection.set(std::nullopt);
    }
    scheduleReload(Clock::Duration::zero());
}

void SpotsMapModel::requestHome() {
    if (homeAsked_) {
        return;
    }
    homeAsked_ = true;
    if (focus.get()) {
        return;
    }
    homePending_ = true;
    auto home = loaders_.home;
    const int resets = resets_;
    lifetime_.spawn([this, home, resets]() -> Async<void> {
        std::optional<GeoBounds> area;
        try {
            area = co_await home();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // The map simply stays where it is.
        }
        if (resets_ != resets) {
            co_return;
        }
        homePending_ = false;
        const bool waited = std::exchange(reloadAfterHome_, false);
        if (area && !focus.get()) {
            // A load of the region left behind is of no use any more: the map's report of where
            // it went loads.
            ++generation_;
            if (request_) {
                request_->cancel();
            }
            awaitingRegion_ = true;
            isLoading.set(true);
            focus.set(SpotsFocus{*area, ++focusSerial});
            co_return;
        }
        if (waited) {
            scheduleReload(Clock::Duration::zero());
        }
    });
}

void SpotsMapModel::select(const std::optional<SpotPin>& pin) {
    if (selection.get() == pin) {
        return;
    }
    selection.set(pin);
}

void SpotsMapModel::focusOn(const SpotPin& pin) {
    select(pin);
    // A merged pin sits at the mean of its spots, which can be far from every one of them (Lisbon
    // and Porto merge at the world's zoom): centring a street's span on it shows an empty map.
    // The map fits its spots instead, as a click on the pin does.
    if (const auto* spot = std::get_if<SpotPin::Spot>(&pin.kind); spot && spot->spotCount > 1 && pin.bounds) {
        focus.set(SpotsFocus{*pin.bounds, ++focusSerial});
        return;
    }
    const auto& region = viewport.get();
    const double span = region ? std::clamp(region->latitudeDelta, 0.01, 0.2) : 0.01;
    focus.set(SpotsFocus{SpotsFocus::Point{pin.coordinate, span}, ++focusSerial});
}

void SpotsMapModel::moveDroppedPin(GeoPoint to) {
    if (!dropped.get()) {
        return;
    }
    const auto moved = droppedPin(to);
    dropped.set(moved);
    if (const auto& selected = selection.get();
        selected && std::holds_alternative<SpotPin::Dropped>(selected->kind)) {
        selection.set(moved);
    }
}

Async<std::vector<SpotPin>> SpotsMapModel::spotsUnder(SpotPin merged) {
    if (!merged.bounds) {
        co_return std::vector<SpotPin>{};
    }
    // A little around the spots' own box: the ones on its edge stay inside whatever the rounding.
    const GeoBounds& box = *merged.bounds;
    const double margin = std::max({box.latitudeSpan() * 0.1, box.longitudeSpan() * 0.1, 0.0005});
    const GeoPoint middle = box.center();
    const GeoBounds around = GeoBounds::around(
        middle.latitude, middle.longitude, box.latitudeSpan() + 2 * margin, box.longitudeSpan() + 2 * margin);
    auto loader = loaders_.spots;
    co_return co_await loader(around, deepestZoom);
}

bool SpotsMapModel::open(const ScreenRoute& route) {
    if (route.kind != ScreenRoute::Kind::spot) {
        return false;
    }
    const auto tile = SpotTile::fromKey(route.id);
    if (!tile) {
        return true;
    }
    homeAsked_ = true;
    if (source.get() != SpotsMapSource::spots) {
        setSource(SpotsMapSource::spots);
    }
    std::optional<SpotPin> found;
    for (const auto& pin : pins.get()) {
        const auto* spot = std::get_if<SpotPin::Spot>(&pin.kind);
        if (spot && spot->id == route.id) {
            found = pin;
            break;
        }
    }
    const SpotPin pin = found ? *found : SpotPin{"spot:" + route.id,
                                                 SpotPin::Spot{route.id, 1},
                                                 tile->center(),
                                                 std::nullopt,
                                                 "Spots",
                                                 std::nullopt,
                                                 0,
                                                 std::nullopt};
    select(pin);
    // A loaded pin that merges the spot with others stands at their middle, which a street's span
    // around it can leave empty: the spot itself lies in the tile its key names.
    const auto* spot = std::get_if<SpotPin::Spot>(&pin.kind);
    const GeoPoint at = found && spot && spot->spotCount > 1 ? tile->center() : pin.coordinate;
    focus.set(SpotsFocus{SpotsFocus::Point{at, 0.01}, ++focusSerial});
    return true;
}

void SpotsMapModel::reset(bool signedIn) {
    ++generation_;
    ++resets_;
    if (request_) {
        request_->cancel();
    }
    if (coverTask_) {
        coverTask_->cancel();
    }
    pins.set({});
    covers.set({});
    coversAsked_.clear();
    selection.set(std::nullopt);
    dropped.set(std::nullopt);
    failure.set(std::nullopt);
    isLoading.set(false);
    homeAsked_ = false;
    homePending_ = false;
    reloadAfterHome_ = false;
    awaitingRegion_ = false;
    if (signedIn && viewport.get()) {
        scheduleReload(Clock::Duration::zero());
    }
}

} // namespace korvane
