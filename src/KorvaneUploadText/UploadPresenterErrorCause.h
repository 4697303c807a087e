#pragma once

#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneTransfer/model/UploadItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::UploadPresenter {

// The plain cause users see in place of a failure's raw text.
using ErrorCause = UploadFailureCause;

using UploadFailureText::classify;
using UploadFailureText::CompiledErrorRule;
using UploadFailureText::errorRules;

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

namespace detail {
using UploadFailureText::detail::cachedCauseCount;
} // namespace detail

} // namespace korvane::UploadPresenter
