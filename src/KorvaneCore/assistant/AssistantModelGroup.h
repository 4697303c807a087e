#pragma once

#include "KorvaneCore/assistant/AssistantModelOption.h"
#include "KorvaneCore/json/ValueHash.h"

#include <string>
#include <vector>

namespace korvane {

// The chat models of one provider, as the options list shows them; identified by the provider.
struct AssistantModelGroup {
    std::string provider;
    std::vector<AssistantModelOption> models;

    bool operator==(const AssistantModelGroup&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantModelGroup> {
    std::size_t operator()(const korvane::AssistantModelGroup& v) const {
        return korvane::hashValues(v.provider, v.models);
    }
};
