/*
 * Sorts the exception an attachment upload ended with into the three cases of the error and builds
 * the base class's text from the chosen case. The lookups go from the most specific type to the
 * broadest, so that the status, reason and trace identifier of a service reply are not lost to a
 * bare `what()` text.
 */
#include "KorvaneClients/assistant/AssistantAttachmentError.h"

#include "Base/FindError.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/rest/AuthenticatedRESTError.h"
#include "KorvaneCore/assistant/AssistantAttachmentLimits.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/Text.h"

namespace korvane {

namespace {

std::string descriptionOf(const AssistantAttachmentError::Case& value) {
    if (const auto* tooLarge = std::get_if<AssistantAttachmentError::TooLarge>(&value)) {
        return "The attachment is larger than " + std::to_string(tooLarge->limit) + " bytes";
    }
    if (const auto* failed = std::get_if<AssistantAttachmentError::UploadFailed>(&value)) {
        return failed->message.value_or("The attachment upload failed");
    }
    return "The attachment is neither a PDF nor a picture";
}

} // namespace

// The base is initialised before `case_`, so the text is built from `value` while it is still
// whole; only then is it moved.
AssistantAttachmentError::AssistantAttachmentError(Case value)
    : Error(descriptionOf(value))
    , case_(std::move(value)) {}

AssistantAttachmentError AssistantAttachmentError::fromUploadError(const std::exception_ptr& error,
                                                                   std::string_view mediaType) {
    if (const auto* attachment = findError<AssistantAttachmentError>(error)) {
        return *attachment;
    }
    if (const auto* rest = findError<AuthenticatedRESTError>(error)) {
        if (rest->kind() == AuthenticatedRESTError::Kind::server) {
            const int status = rest->statusCode();
            // The limit is looked up here by media type, not taken from the reply.
            if (status == 413) {
                return tooLarge(AssistantAttachmentLimits::maxBytes(mediaType).value_or(
                    AssistantAttachmentLimits::maxImageBytes));
            }
            // A 400 needs the word, in either case of letters: "Unsupported file" matches, while
            // any other 400 goes on to `uploadFailed` with its status.
            if ((status == 400 &&
                 Text::lowercased(rest->serverMessage()).find("unsupported") != std::string::npos) ||
                status == 415) {
                return unsupportedType();
            }
            return uploadFailed(
                {status, rest->reason(), trimmedNonEmpty(rest->serverMessage()), rest->traceID()});
        }
        return uploadFailed({std::nullopt, std::nullopt, std::string(rest->what()), std::nullopt});
    }
    if (const auto* auth = findError<AuthError>(error)) {
        // The 401 is set here, so a sign-in failure reads like a refusal by the service.
        return uploadFailed({401, std::string("unauthorized"), auth->errorDescription(), std::nullopt});
    }
    if (const auto* other = findError<std::exception>(error)) {
        return uploadFailed({std::nullopt, std::nullopt, std::string(other->what()), std::nullopt});
    }
    // With every field empty, the description falls back to its fixed text.
    return uploadFailed({});
}

} // namespace korvane
