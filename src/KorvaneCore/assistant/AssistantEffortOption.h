#pragma once

#include "KorvaneCore/assistant/AssistantEffort.h"
#include "KorvaneCore/json/ValueHash.h"

namespace korvane {

// One effort a chat model offers; identified by its effort.
struct AssistantEffortOption {
    AssistantEffort effort = AssistantEffort::medium;
    bool isDefault = false; // the model's default effort

    bool operator==(const AssistantEffortOption&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantEffortOption> {
    std::size_t operator()(const korvane::AssistantEffortOption& v) const {
        return korvane::hashValues(v.effort, v.isDefault);
    }
};
