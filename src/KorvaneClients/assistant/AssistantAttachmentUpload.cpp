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

using namespace RecordCoding;

JSONValue JSONCoder<AssistantAttachmentUpload>::encode(const AssistantAttachmentUpload& value) {
    JSONValue::Object out;
    put(out, "id", value.id);
    put(out, "url", value.url);
    put(out, "mediaType", value.mediaType);
    put(out, "filename", value.filename);
    putIfPresent(out, "sizeBytes", value.sizeBytes);
    return out;
}

AssistantAttachmentUpload JSONCoder<AssistantAttachmentUpload>::decode(const JSONValue& value) {
    const auto& in = object(value, "AssistantAttachmentUpload");
    return {required<std::string>(in, "id"), required<std::string>(in, "url"),
            required<std::string>(in, "mediaType"), required<std::string>(in, "filename"),
            optional<std::int64_t>(in, "sizeBytes")};
}

namespace {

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
    const std::string boundary = MultipartFormDataBuilder::newBoundary();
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
    if (isCancelledUpload(outcome.error())) {
        throw CancellationError();
    }
    throw AssistantAttachmentError::fromUploadError(outcome.error(), mediaType);
}

} // namespace korvane
