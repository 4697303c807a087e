#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One image model the picture tools can use; identified by its id.
struct AssistantImageModelOption {
    std::string id; // sent as the turn's "imageModel"
    std::string label;
    std::string provider;
    bool isDefault = false;

    // The first option marked default, else the first option; none only for an empty list.
    static std::optional<AssistantImageModelOption>
    defaultOption(const std::vector<AssistantImageModelOption>& options);
    // The option with exactly the picked id, else the default option: a pick the list no longer
    // offers falls back instead of sending an id the service would refuse.
    static std::optional<AssistantImageModelOption>
    resolve(const std::optional<std::string>& pickedID,
            const std::vector<AssistantImageModelOption>& options);
    std::string providerName() const;

    bool operator==(const AssistantImageModelOption&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantImageModelOption> {
    std::size_t operator()(const korvane::AssistantImageModelOption& v) const {
        return korvane::hashValues(v.id, v.label, v.provider, v.isDefault);
    }
};
