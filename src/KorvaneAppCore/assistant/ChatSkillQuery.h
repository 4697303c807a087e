#pragma once

#include "KorvaneCore/assistant/AssistantSkillOption.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The composer's "/" skill token and the skills that match it. A token is the draft's last word
// when that word starts with "/": a "/" inside a word (a path, a date) opens none, and a space
// typed after the query ends it.
namespace ChatSkillQuery {

// The byte offset of the "/" that opens the draft's skill token, or none.
std::optional<std::size_t> tokenStart(std::string_view draft);
// What follows that "/" (possibly empty), or none when the draft has no token.
std::optional<std::string> query(std::string_view draft);
// The draft before the token's "/", not trimmed; the whole draft when it has no token.
std::string removingToken(std::string_view draft);
// The skills whose name holds the trimmed, lower-cased query, then those only whose slug holds
// it, each group in list order; every skill for a blank query. Descriptions are not searched.
std::vector<AssistantSkillOption> filter(const std::vector<AssistantSkillOption>& skills,
                                         std::string_view query);

} // namespace ChatSkillQuery

} // namespace korvane
