#pragma once

#include "KorvaneAppCore/assistant/ChatLocationSharing.h"

#include <optional>
#include <string>

namespace korvane {

namespace Desktop {
struct LocationAnswer;
}

// The name the application asks the location service as: its desktop entry, without ".desktop".
inline constexpr const char* assistantLocationDesktopId = "korvane";

// The desktop location service's answer as the assistant's location sharing takes it.
ChatLocationSharing::LocateResult assistantLocateResult(const Desktop::LocationAnswer& answer);

// How the assistant finds this computer's position: GeoClue on the bus named (the system bus when
// none), off the main thread with the system's time limit; no bus, no service or no fix in time is
// unavailable, a refusal denied. What the application hands the chat session.
ChatLocationSharing::Locate desktopAssistantLocate(std::optional<std::string> busAddress = std::nullopt);

} // namespace korvane
