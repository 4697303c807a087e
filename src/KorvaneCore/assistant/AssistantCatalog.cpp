/*
 * Groups a flat list of models by provider and turns provider ids into display names. Both
 * functions depend on nothing but their arguments.
 */
#include "KorvaneCore/assistant/AssistantCatalog.h"

#include <algorithm>

namespace korvane::AssistantCatalog {

std::vector<AssistantModelGroup> groups(const std::vector<AssistantModelOption>& models) {
    std::vector<AssistantModelGroup> out;
    for (const auto& model : models) {
        // The linear search keeps groups in first-seen order: models of providers a, b, a give
        // group a with two models, then b.
        auto group =
            std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.provider == model.provider; });
        if (group == out.end()) {
            out.push_back({model.provider, {model}});
        } else {
            group->models.push_back(model);
        }
    }
    return out;
}

std::string providerName(std::string_view provider) {
    if (provider == "openai") {
        return "OpenAI";
    }
    if (provider == "anthropic") {
        return "Anthropic";
    }
    if (provider == "google") {
        return "Google";
    }
    return std::string(provider);
}

} // namespace korvane::AssistantCatalog
