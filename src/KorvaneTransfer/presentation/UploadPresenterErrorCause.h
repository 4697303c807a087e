#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "Text/Regex.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::UploadPresenter {

// The plain cause users see in place of a failure's raw text.
enum class ErrorCause { network, missing, storage, format, size, changed, switched, closed, signout, other };

struct CompiledErrorRule {
    Text::Regex regex;
    ErrorCause cause;
};

// The rules in the order they are tried, compiled once (case-insensitive) on first use; a rule
// whose pattern does not compile is left out.
const std::vector<CompiledErrorRule>& errorRules();

// The cause of a failure text: that of the first rule matching anywhere in it, `other` when none
// does. Answers are kept per text for the whole process (at most 10,000 texts; the table is
// emptied when full) so that pages refreshed many times a second match each text once. Safe to
// call from any thread.
ErrorCause classify(std::string_view message);

// A cause's short title and the sentence shown under it.
struct FriendlyText {
    std::string_view title;
    std::string_view text;
};
FriendlyText friendlyText(ErrorCause cause);
std::string_view title(ErrorCause cause);

// What a failure text means to the user: `other` for an absent or empty text (which is not
// classified, so nothing is cached), else the cause `classify` gives.
struct FriendlyError {
    ErrorCause cause = ErrorCause::other;
    std::string title;
    std::string text;

    FriendlyError() = default;
    explicit FriendlyError(const std::optional<std::string>& message);

    bool operator==(const FriendlyError&) const = default;
};

// Why an item needs attention, none when it needs none: a file that is gone (whatever its state,
// unless it is done, cancelled or skipped), or the cause of a failed or interrupted item's text
// (`other` without one).
std::optional<ErrorCause> errorCause(const UploadItem& item);

namespace detail {
// How many texts the answer table holds now.
std::size_t cachedCauseCount();
} // namespace detail

} // namespace korvane::UploadPresenter

namespace korvane {

template <> struct RawValues<UploadPresenter::ErrorCause> {
    using C = UploadPresenter::ErrorCause;
    static constexpr std::array cases{
        std::pair{C::network, std::string_view("network")},
        std::pair{C::missing, std::string_view("missing")},
        std::pair{C::storage, std::string_view("storage")},
        std::pair{C::format, std::string_view("format")},
        std::pair{C::size, std::string_view("size")},
        std::pair{C::changed, std::string_view("changed")},
        std::pair{C::switched, std::string_view("switched")},
        std::pair{C::closed, std::string_view("closed")},
        std::pair{C::signout, std::string_view("signout")},
        std::pair{C::other, std::string_view("other")},
    };
};

} // namespace korvane
