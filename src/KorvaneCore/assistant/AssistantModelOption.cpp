/*
 * Supplies the model id and effort to use when none was chosen, and gets the provider's name from
 * the catalog.
 */
#include "KorvaneCore/assistant/AssistantModelOption.h"

#include "KorvaneCore/assistant/AssistantCatalog.h"

namespace korvane {

std::string AssistantModelOption::defaultID(const std::vector<AssistantModelOption>& models) {
    // This check must come first: `front()` below is undefined on an empty list.
    if (models.empty()) {
        return std::string(AssistantCatalog::fallbackModelID);
    }
    for (const auto& model : models) {
        if (model.isDefault) {
            return model.id;
        }
    }
    return models.front().id;
}

AssistantEffort AssistantModelOption::defaultEffort() const {
    for (const auto& option : efforts) {
        if (option.isDefault) {
            return option.effort;
        }
    }
    return AssistantEffort::medium;
}

std::string AssistantModelOption::providerName() const {
    return AssistantCatalog::providerName(provider);
}

} // namespace korvane
