/*
 * Uploads one attachment as multipart form data and converts the service's JSON record to and from
 * its value type. The file's strings are moved into the body, which is posted in a single request,
 * and the answer comes back as a result instead of an exception. A failed result is sorted into
 * cancellation or an attachment error before anything is thrown.
 */
#include "KorvaneClients/assistant/AssistantAttachmentUpload.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Task.h"
#include "KorvaneClients/assistant/AssistantAttachmentError.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneCore/assistant/AssistantAttachmentLimits.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "Networking/URLError.h"

namespace korvane {

namespace {

// One table serves both directions, so a field added here is written and read under the same key.
constexpr auto assistantAttachmentUploadFields =
    RecordCoding::FieldTable<AssistantAttachmentUpload>("AssistantAttachmentUpload")
        .required("id", &AssistantAttachmentUpload::id)
        .required("url", &AssistantAttachmentUpload::url)
        .required("mediaType", &AssistantAttachmentUpload::mediaType)
        .required("filename", &AssistantAttachmentUpload::filename)
        .optional("sizeBytes", &AssistantAttachmentUpload::sizeBytes);

} // namespace

JSONValue JSONCoder<AssistantAttachmentUpload>::encode(const AssistantAttachmentUpload& value) {
    return assistantAttachmentUploadFields.encode(value);
}

AssistantAttachmentUpload JSONCoder<AssistantAttachmentUpload>::decode(const JSONValue& value) {
    return assistantAttachmentUploadFields.decode(value);
}

namespace {

// The task's own state is asked as well as the failure, so an upload whose task was cancelled
// counts as cancelled even if the failure itself reports something else.
bool isCancelledUpload(const std::exception_ptr& failure) {
    if (isCancelled() || isCancellation(failure)) {
        return true;
    }
    const auto* error = findError<URLError>(failure);
    return error && error->code() == URLError::Code::cancelled;
}

} // namespace

Async<AssistantAttachmentUpload> AssistantAttachmentUpload::upload(const AuthenticatedRESTClient& client,
                                                                   AssistantAttachmentFile file,
                                                                   std::function<void(double)> progress) {
    // The same boundary has to reach both the body and the content type, or the receiver cannot
    // find the parts.
    const std::string boundary = MultipartFormDataBuilder::newBoundary();
    // Copied before `file.mimeType` is moved into the body, because the error path at the end
    // still needs it.
    const std::string mediaType = file.mimeType;
    std::string body = MultipartFormDataBuilder::build(
        {{std::string(AssistantAttachmentLimits::formField), std::move(file.filename),
          std::move(file.mimeType), std::move(file.data)}},
        boundary);
    Result<AssistantAttachmentUpload> outcome =
        co_await attempt(client.uploadMultipart<AssistantAttachmentUpload>(
            std::string(AssistantAttachmentLimits::uploadPath), std::move(body),
            MultipartFormDataBuilder::contentType(boundary), std::move(progress)));
    if (outcome.ok()) {
        co_return std::move(outcome).value();
    }
    // Must come before the mapping below, which would otherwise turn a cancellation into an
    // attachment error.
    if (isCancelledUpload(outcome.error())) {
        throw CancellationError();
    }
    throw AssistantAttachmentError::fromUploadError(outcome.error(), mediaType);
}

} // namespace korvane
