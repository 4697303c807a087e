#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/assistant/AssistantAttachmentPreparer.h"
#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

class AuthenticatedRESTClient;

// The service's record of one uploaded chat attachment.
struct AssistantAttachmentUpload {
    std::string id;
    std::string url;
    std::string mediaType;
    std::string filename;
    std::optional<std::int64_t> sizeBytes;

    bool operator==(const AssistantAttachmentUpload&) const = default;

    // Posts the file as the one part "file" of a multipart body to the attachments path of the
    // client's API base. Throws CancellationError when the upload was cancelled, else
    // AssistantAttachmentError.
    static Async<AssistantAttachmentUpload> upload(const AuthenticatedRESTClient& client,
                                                   AssistantAttachmentFile file,
                                                   std::function<void(double)> progress);
};

template <> struct JSONCoder<AssistantAttachmentUpload> {
    static JSONValue encode(const AssistantAttachmentUpload& value);
    static AssistantAttachmentUpload decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantAttachmentUpload> {
    std::size_t operator()(const korvane::AssistantAttachmentUpload& u) const noexcept {
        std::size_t h = std::hash<std::string>{}(u.id);
        for (const std::string* s : {&u.url, &u.mediaType, &u.filename}) {
            h = h * 31 ^ std::hash<std::string>{}(*s);
        }
        return h * 31 ^ std::hash<std::int64_t>{}(u.sizeBytes.value_or(-1));
    }
};
