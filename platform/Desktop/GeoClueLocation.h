#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace korvane::Desktop {

// One answer of the desktop's location service.
struct LocationAnswer {
    enum class Case { located, denied, unavailable };
    Case answer = Case::unavailable;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> accuracy;             // horizontal, metres; none when the service has none
    std::chrono::system_clock::time_point at{}; // when the fix was taken

    bool operator==(const LocationAnswer&) const = default;
};

// Asks GeoClue2 (org.freedesktop.GeoClue2) for one position as the application `desktopId`
// (the name of its desktop entry, without ".desktop"), waiting at most `limit` for the first fix
// and giving up early once `cancelled` answers true. `busAddress` names the bus to ask; none is
// the system bus, where the service lives. No bus, no service, or no fix in time: unavailable;
// the service or its agent refusing the application: denied. Blocking: call it off the main
// thread, with a QCoreApplication alive.
LocationAnswer locateWithGeoClue(const std::string& desktopId, std::chrono::milliseconds limit,
                                 const std::function<bool()>& cancelled,
                                 const std::optional<std::string>& busAddress = std::nullopt);

} // namespace korvane::Desktop
