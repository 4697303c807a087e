#pragma once

#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/assistant/AssistantEntityKind.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One item of the user's library handed to the assistant with a turn: a chip in the composer and
// in the user's message, and what some tools say they changed. Built from its fields as given;
// only reading from JSON checks the id, and only clampLabel limits the label.
struct AssistantContextRefData {
    static constexpr std::size_t maxCount = 6;         // references one turn carries
    static constexpr std::size_t maxLabelLength = 200; // UTF-16 code units

    AssistantEntityKind kind = AssistantEntityKind::photo;
    std::int64_t id = 0;
    std::string label;
    std::optional<AssistantEntityImage> thumbnail;

    // The kind's word, ":" and the id: two references to the same item share it whatever their
    // labels.
    std::string key() const;

    // The label cut to at most 200 UTF-16 code units at a character boundary, with no mark of
    // the cut.
    static std::string clampLabel(std::string_view label);
    // The first six references with distinct keys, in their order.
    static std::vector<AssistantContextRefData>
    uniqueCapped(const std::vector<AssistantContextRefData>& refs);

    bool operator==(const AssistantContextRefData&) const = default;
};

// Reading fails for a missing or unusable kind, id or label, and for an id below 1 ("A context
// ref id must be positive"); a thumbnail that cannot be read is left out.
template <> struct JSONCoder<AssistantContextRefData> {
    static JSONValue encode(const AssistantContextRefData& value);
    static AssistantContextRefData decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantContextRefData> {
    std::size_t operator()(const korvane::AssistantContextRefData& v) const {
        return korvane::hashValues(v.kind, v.id, v.label, v.thumbnail);
    }
};
