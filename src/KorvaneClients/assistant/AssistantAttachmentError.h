#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// Why a chat attachment could not be prepared or uploaded. It carries no wording for people: the
// screens that show attachment failures word them themselves.
class AssistantAttachmentError : public Error {
public:
    // The file is larger than the limit for its media type.
    struct TooLarge {
        std::int64_t limit = 0; // bytes
        bool operator==(const TooLarge&) const = default;
    };
    // The upload failed for another reason.
    struct UploadFailed {
        std::optional<int> status;          // the HTTP status when one is known
        std::optional<std::string> reason;  // the service's machine-readable reason
        std::optional<std::string> message; // a text for people
        std::optional<std::string> traceID; // the request's trace identifier
        bool operator==(const UploadFailed&) const = default;
    };
    // Neither a PDF nor a usable picture.
    struct UnsupportedType {
        bool operator==(const UnsupportedType&) const = default;
    };
    using Case = std::variant<TooLarge, UploadFailed, UnsupportedType>;

    static AssistantAttachmentError tooLarge(std::int64_t limit) {
        return AssistantAttachmentError(TooLarge{limit});
    }
    static AssistantAttachmentError uploadFailed(UploadFailed failure) {
        return AssistantAttachmentError(std::move(failure));
    }
    static AssistantAttachmentError unsupportedType() { return AssistantAttachmentError(UnsupportedType{}); }

    // Whatever an attachment upload threw, for a file of the media type: an attachment error
    // stays as it is; the service's 413 is `tooLarge` with the type's limit (the picture limit for
    // a type without one), 415 and a 400 mentioning "unsupported" are `unsupportedType`; other
    // refusals, sign-in failures and anything else are `uploadFailed`.
    static AssistantAttachmentError fromUploadError(const std::exception_ptr& error,
                                                    std::string_view mediaType);

    const Case& value() const noexcept { return case_; }
    bool operator==(const AssistantAttachmentError& other) const { return case_ == other.case_; }

private:
    explicit AssistantAttachmentError(Case value);
    Case case_;
};

} // namespace korvane
