#pragma once

#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A conversation's title made on this side before the service names it: the first non-blank
// text the user sent, its white space collapsed, cut to a fixed length with "…".
namespace AssistantChatTitle {

inline constexpr std::size_t maxLength = 64; // user-perceived characters before the ellipsis

std::optional<std::string> fromText(std::string_view text);
std::optional<std::string> fromMessages(const std::vector<AssistantUIMessage>& messages);

} // namespace AssistantChatTitle

} // namespace korvane
