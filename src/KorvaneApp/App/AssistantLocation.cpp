/*
 * Connects GeoClue's location answers to the assistant's location sharing, translating each case
 * and running the lookup away from the GUI thread.
 */
#include "KorvaneApp/App/AssistantLocation.h"

#include "Desktop/GeoClueLocation.h"

namespace korvane {

ChatLocationSharing::LocateResult assistantLocateResult(const Desktop::LocationAnswer& answer) {
    using Result = ChatLocationSharing::LocateResult;
    // With no default label, compilers that check enum switches can point out a case added later;
    // unavailable leaves the switch for the return below.
    switch (answer.answer) {
    case Desktop::LocationAnswer::Case::located:
        return Result::located(answer.latitude, answer.longitude, answer.accuracy, answer.at);
    case Desktop::LocationAnswer::Case::denied:
        return Result::denied();
    case Desktop::LocationAnswer::Case::unavailable:
        break;
    }
    return Result::unavailable();
}

ChatLocationSharing::Locate desktopAssistantLocate(std::optional<std::string> busAddress) {
    // The bus address is moved into the callable, which can be called long after this function has
    // returned.
    return ChatLocationSharing::offGuiThread(
        [busAddress = std::move(busAddress)](std::chrono::milliseconds limit,
                                             const std::function<bool()>& cancelled) {
            return assistantLocateResult(
                Desktop::locateWithGeoClue(assistantLocationDesktopId, limit, cancelled, busAddress));
        });
}

} // namespace korvane
