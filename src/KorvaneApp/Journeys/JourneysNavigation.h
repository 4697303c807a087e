#pragma once

#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// Which journey the journeys screen shows: none (the list) or one journey's page. Main thread.
class JourneysNavigation {
public:
    std::optional<std::int64_t> openJourneyId() const { return openJourneyId_.get(); }
    void setOpenJourneyId(std::optional<std::int64_t> id) { openJourneyId_.set(id); }

    // Takes a pending route: a journey route is consumed (true), opening its journey when its
    // text is a whole decimal number; other routes are left for their own screens (false).
    bool open(const ScreenRoute& route);

private:
    Observable<std::optional<std::int64_t>> openJourneyId_;
};

// A whole decimal number: an optional sign, then digits only, within the signed 64-bit range.
std::optional<std::int64_t> readJourneyRouteID(std::string_view text);

} // namespace korvane
