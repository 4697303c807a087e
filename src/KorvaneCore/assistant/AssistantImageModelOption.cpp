/*
 * Chooses an image model from a list: the picked id first, then the option marked default, then
 * the first in the list. Results are copies, so they outlive the list.
 */
#include "KorvaneCore/assistant/AssistantImageModelOption.h"

#include "KorvaneCore/assistant/AssistantCatalog.h"

namespace korvane {

std::optional<AssistantImageModelOption>
AssistantImageModelOption::defaultOption(const std::vector<AssistantImageModelOption>& options) {
    for (const auto& option : options) {
        if (option.isDefault) {
            return option;
        }
    }
    // Must come before front(), which is undefined on an empty vector.
    if (options.empty()) {
        return std::nullopt;
    }
    return options.front();
}

std::optional<AssistantImageModelOption>
AssistantImageModelOption::resolve(const std::optional<std::string>& pickedID,
                                   const std::vector<AssistantImageModelOption>& options) {
    // With duplicate ids the earliest option wins. No pick and an unknown pick both fall through
    // to the default.
    if (pickedID) {
        for (const auto& option : options) {
            if (option.id == *pickedID) {
                return option;
            }
        }
    }
    return defaultOption(options);
}

std::string AssistantImageModelOption::providerName() const {
    return AssistantCatalog::providerName(provider);
}

} // namespace korvane
