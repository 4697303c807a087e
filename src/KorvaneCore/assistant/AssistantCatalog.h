#pragma once

#include "KorvaneCore/assistant/AssistantModelGroup.h"
#include "KorvaneCore/assistant/AssistantModelOption.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Rules over the service's list of chat models.
namespace AssistantCatalog {

// The model a turn asks for while the service has listed none.
inline constexpr std::string_view fallbackModelID = "gpt-5.5";

// One group per provider, in the order providers first appear; models keep their order.
std::vector<AssistantModelGroup> groups(const std::vector<AssistantModelOption>& models);
// "OpenAI", "Anthropic" and "Google" for the lower-case ids of those providers; any other id,
// another letter case included, as it is.
std::string providerName(std::string_view provider);

} // namespace AssistantCatalog

} // namespace korvane
