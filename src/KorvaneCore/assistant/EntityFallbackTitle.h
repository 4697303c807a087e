#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// The title of a library item the service sent without one: "#" and its id.
inline std::string entityFallbackTitle(std::int64_t id) {
    return "#" + std::to_string(id);
}

} // namespace korvane
