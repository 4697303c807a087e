#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIOpticalAFFrame.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvane {

// The AF areas of one kind of area selection.
struct CCAPIAFAreaGroup {
    std::optional<std::int64_t> afareanum;
    std::optional<std::map<std::string, CCAPIOpticalAFFrame>> afarea;

    static CCAPIAFAreaGroup decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFAreaGroup&) const = default;
};

} // namespace korvane
