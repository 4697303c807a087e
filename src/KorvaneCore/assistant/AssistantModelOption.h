#pragma once

#include "KorvaneCore/assistant/AssistantEffortOption.h"
#include "KorvaneCore/json/ValueHash.h"

#include <string>
#include <vector>

namespace korvane {

// One chat model the service offers; identified by its id.
struct AssistantModelOption {
    std::string id;    // sent as the turn's "model"
    std::string label; // the name shown for the model
    bool isDefault = false;
    std::vector<AssistantEffortOption> efforts; // in the service's order; may be empty
    std::string provider;                       // "openai", "anthropic", "google" or another

    // The model a turn runs on when nothing valid was picked: the first marked default, else the
    // first model, else the fallback id.
    static std::string defaultID(const std::vector<AssistantModelOption>& models);
    // The first effort marked default, else medium, even when the model does not offer medium:
    // the service picks its own level for an effort a model lacks.
    AssistantEffort defaultEffort() const;
    std::string providerName() const;

    bool operator==(const AssistantModelOption&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantModelOption> {
    std::size_t operator()(const korvane::AssistantModelOption& v) const {
        return korvane::hashValues(v.id, v.label, v.isDefault, v.efforts, v.provider);
    }
};
