#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <string>

namespace korvane {

// One skill the user can invoke; identified by its id.
struct AssistantSkillOption {
    std::int64_t id = 0; // sent in the turn's "skillIds"
    std::string slug;    // the word typed after "/"
    std::string name;    // shown in lists
    std::string description;

    // "/" and the slug as it is: the service matches the command text exactly.
    std::string command() const { return "/" + slug; }

    bool operator==(const AssistantSkillOption&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantSkillOption> {
    std::size_t operator()(const korvane::AssistantSkillOption& v) const {
        return korvane::hashValues(v.id, v.slug, v.name, v.description);
    }
};
