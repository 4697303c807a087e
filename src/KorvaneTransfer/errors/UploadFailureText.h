#pragma once

#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "Text/Regex.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cause of a failure that is known only by its text: a stored queue keeps nothing else, and
// the lower layers' errors reach the engine as words.
namespace korvane::UploadFailureText {

struct CompiledErrorRule {
    Text::Regex regex;
    UploadFailureCause cause;
};

// The rules in the order they are tried, compiled once (case-insensitive) on first use; a rule
// whose pattern does not compile is left out.
const std::vector<CompiledErrorRule>& errorRules();

// The cause of a failure text: that of the first rule matching anywhere in it, `other` when none
// does. Answers are kept per text for the whole process (at most 10,000 texts; the table is
// emptied when full) so that pages refreshed many times a second match each text once. Safe to
// call from any thread.
UploadFailureCause classify(std::string_view message);

// The cause an item's error text carries: none without a text.
std::optional<UploadFailureCause> causeOf(const std::optional<std::string>& message);

namespace detail {
// How many texts the answer table holds now.
std::size_t cachedCauseCount();
} // namespace detail

} // namespace korvane::UploadFailureText
