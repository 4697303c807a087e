#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneCore/geo/Geo.h"
#include "Observation/Observable.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// The order is the source switch's segments: 0 spots, 1 shots.
enum class SpotsMapSource { spots, shots };

// The map's region as last reported.
struct SpotsViewport {
    GeoPoint center;
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const SpotsViewport&) const = default;
};

// A one-shot request to move the map: applied once per serial, so the same target can be asked
// again with a new serial.
struct SpotsFocus {
    struct Point {
        GeoPoint point;
        double span = 0;
        bool operator==(const Point&) const = default;
    };
    using Target = std::variant<Point, GeoBounds>;
    Target target;
    int serial = 0;
    bool operator==(const SpotsFocus&) const = default;
};

// The map model's only doors to the network; called on the GUI thread.
struct SpotsMapLoaders {
    std::function<Async<std::vector<SpotPin>>(GeoBounds, int)> spots;
    std::function<Async<std::vector<SpotPin>>(GeoBounds, int)> shots;
    std::function<Async<std::optional<SpotCover>>(std::string)> shotsCover;
    std::function<Async<std::optional<GeoBounds>>()> home;
};

// The spots map's state, one per runtime: which region is loaded (after a debounce), from which
// source, which answer is still current, which pins are shown and where the map moves next.
class SpotsMapModel {
public:
    using ErrorDescriber = std::function<std::string(const std::exception_ptr&, std::string_view)>;

    SpotsMapModel(SpotsMapLoaders loaders, Clock& clock, Clock::Duration debounce, ErrorDescriber describe);

    Observable<SpotsMapSource> source{SpotsMapSource::spots};
    Observable<std::vector<SpotPin>> pins;
    Observable<bool> isLoading{false};
    Observable<std::optional<std::string>> failure;
    Observable<std::string> filter;
    Observable<std::optional<SpotPin>> selection;
    Observable<std::optional<SpotPin>> dropped;
    Observable<std::optional<SpotsFocus>> focus;
    Observable<std::optional<SpotsViewport>> viewport;
    Observable<std::map<std::string, SpotCover>> covers;

    int focusSerial = 0;
    int generation() const { return generation_; }
    const std::set<std::string>& coversAsked() const { return coversAsked_; }

    std::vector<SpotPin> shownPins() const;
    std::vector<SpotPin> suggestions(std::string_view text, std::size_t limit) const;

    void updateViewport(double centerLatitude, double centerLongitude, double latitudeDelta,
                        double longitudeDelta);
    void scheduleReload(Clock::Duration after);
    void setSource(SpotsMapSource next);
    void requestHome();
    void select(const std::optional<SpotPin>& pin);
    void focusOn(const SpotPin& pin);
    void moveDroppedPin(GeoPoint to);
    // The spots a merged pin stands for, as the service tells them apart at its deepest zoom, in
    // its order; may still hold merged pins where the service cannot part them.
    Async<std::vector<SpotPin>> spotsUnder(SpotPin merged);
    // True when the route was this screen's (it is then used up, even when its key is unusable).
    bool open(const ScreenRoute& route);
    // Another account, or none: nothing of the previous one's pins, covers, selection or home
    // survives. The region shown loads again for a signed-in account only: nothing is asked for
    // nobody.
    void reset(bool signedIn);

    // The pin the user places by hand, at a coordinate.
    static SpotPin droppedPin(GeoPoint at);

private:
    void refreshSelection();
    void loadCovers(const std::vector<SpotPin>& loaded);
    SpotPin withCachedCover(const SpotPin& pin) const;
    bool belongsToSource(const SpotPin& pin) const;

    SpotsMapLoaders loaders_;
    Clock& clock_;
    Clock::Duration debounce_;
    ErrorDescriber describe_;
    std::optional<Task<void>> request_;
    std::optional<Task<void>> coverTask_;
    // Counts the covers' rounds: an older one stops after the covers it is asking.
    int coverRound_ = 0;
    std::set<std::string> coversAsked_;
    int generation_ = 0;
    int resets_ = 0;
    bool homeAsked_ = false;
    // The home area is being asked: a load waits for it, as the map may yet move there.
    bool homePending_ = false;
    bool reloadAfterHome_ = false;
    // The home area moved the map: its next report loads, even when it finds the region unchanged.
    bool awaitingRegion_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
