// The attachments sent for the assistant's turns: the multipart field "file" read, held to its
// kind's size, kept under an identifier of its own and journaled.

#include "KorvaneCore/upload/UploadUtilities.h"
#include "Text/ASCIICase.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceAssistant.h"
#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceStore.h"
#include "testing/SSHServer.h"

#include <sstream>
#include <string_view>
#include <variant>

namespace korvane::testing::localservice {

namespace {

// Takes one uploaded file out of a multipart request and stores it for the assistant's turns.
// Assistant::attachment checks the method and the bearer, attachmentPart cuts the file out of the
// body with headerParameter reading the boundary and the part's headers, and attachmentLimit picks
// the size allowed for the declared type. An upload that passes is written under a new id, hashed,
// entered in attachments_ under mutex_, recorded, and answered with its id and URL. Refusals
// return before anything is written.
struct FilePart {
    std::string filename;
    std::string mediaType;
    std::string bytes;
};

// Searches a lowercased copy but cuts the value from the original, whose offsets are the same, so
// the value keeps its case. `name` itself must be given in lower case. A missing parameter gives
// an empty string.
std::string headerParameter(std::string_view header, std::string_view name) {
    const std::string lower = Text::asciiLowercased(header);
    const std::string key = std::string(name) + "=";
    for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        // Asking for "name" must not match inside "filename=": there the character before the key
        // is 'e', so the search goes on.
        if (at > 0 && lower[at - 1] != ';' && lower[at - 1] != ' ') {
            continue;
        }
        std::size_t start = at + key.size();
        if (start < header.size() && header[start] == '"') {
            const std::size_t end = header.find('"', start + 1);
            return std::string(
                header.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
        }
        const std::size_t end = header.find(';', start);
        return std::string(header.substr(start, end == std::string_view::npos ? end : end - start));
    }
    return {};
}

// The part named "file" of a multipart/form-data body, or why there is none.
std::variant<FilePart, std::string> attachmentPart(const RecordedRequest& request) {
    const std::string contentType = request.header("Content-Type").value_or("");
    if (!Text::asciiLowercased(contentType).starts_with("multipart/form-data")) {
        return std::string("The attachment is sent as multipart/form-data.");
    }
    const std::string boundary = headerParameter(contentType, "boundary");
    if (boundary.empty()) {
        return std::string("The multipart body names no boundary.");
    }
    const std::string delimiter = "--" + boundary;
    const std::string& body = request.body;
    std::size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        std::size_t start = at + delimiter.size();
        // Two dashes after the delimiter close the body; anything but a line break there ends the
        // search as well.
        if (body.compare(start, 2, "--") == 0) {
            break;
        }
        if (body.compare(start, 2, "\r\n") != 0) {
            break;
        }
        start += 2;
        const std::size_t headsEnd = body.find("\r\n\r\n", start);
        if (headsEnd == std::string::npos) {
            break;
        }
        // The line break before the next delimiter belongs to the delimiter, not to the file. With
        // headsEnd at 100 and next at 110 the bytes start at 104 and are 6 long. A body cut off
        // before the next delimiter yields no part.
        const std::size_t next = body.find("\r\n" + delimiter, headsEnd + 4);
        if (next == std::string::npos) {
            break;
        }
        std::string disposition;
        std::string type;
        std::istringstream heads(body.substr(start, headsEnd - start));
        for (std::string line; std::getline(heads, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            const std::string name = Text::asciiLowercased(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (name == "content-disposition") {
                disposition = value;
            } else if (name == "content-type") {
                type = value;
            }
        }
        if (headerParameter(disposition, "name") == "file") {
            // Parameters are dropped, so "Image/JPEG; q=1" is compared as "image/jpeg".
            std::string mediaType = Text::asciiLowercased(type.substr(0, type.find(';')));
            while (!mediaType.empty() && mediaType.back() == ' ') {
                mediaType.pop_back();
            }
            return FilePart{headerParameter(disposition, "filename"), mediaType,
                            body.substr(headsEnd + 4, next - headsEnd - 4)};
        }
        // Skips the line break, so `at` stands on the next delimiter again, as the loop expects.
        at = next + 2;
    }
    return std::string("The upload holds no part named \"file\".");
}

// 20 * 1024 * 1024 bytes for a PDF, 10 * 1024 * 1024 for the four image types; no value means the
// type is not accepted.
std::optional<std::uint64_t> attachmentLimit(const std::string& mediaType) {
    if (mediaType == "application/pdf") {
        return 20971520;
    }
    if (mediaType == "image/jpeg" || mediaType == "image/png" || mediaType == "image/webp" ||
        mediaType == "image/gif") {
        return 10485760;
    }
    return std::nullopt;
}

} // namespace

// The type is the one the part declares; the bytes are not examined. A file of exactly the limit
// is accepted, and an empty one is refused.
ScriptedResponse Assistant::attachment(const RecordedRequest& request, bool authorized) {
    if (request.method != "POST") {
        return ScriptedResponse::text(405, "An attachment is posted.\n");
    }
    if (!authorized) {
        return refused(401, "Unauthorized");
    }
    auto read = attachmentPart(request);
    if (auto* error = std::get_if<std::string>(&read)) {
        return refused(400, *error);
    }
    FilePart& file = std::get<FilePart>(read);
    const auto limit = attachmentLimit(file.mediaType);
    if (!limit) {
        return refused(415, "Unsupported media type \"" + file.mediaType + "\"");
    }
    if (file.bytes.size() > *limit) {
        return refused(413, "The file is larger than " + std::to_string(*limit) + " bytes");
    }
    if (file.bytes.empty()) {
        return refused(400, "The file is empty");
    }

    const std::string id = "att-" + randomToken(16);
    // Kept under its identifier alone: the name as sent never makes a path.
    const std::string stored = context_.folder + "/attachments/" + id;
    writeText(stored, file.bytes);
    // Hashed from the stored path, so the write has to come first; when no digest can be made the
    // entry carries an empty one.
    const std::string digest = UploadUtilities::sha256Hex(stored, file.bytes.size()).value_or("");
    {
        // Held for the map alone: the file is already written, and the record callback runs after
        // the lock is let go.
        std::lock_guard lock(mutex_);
        attachments_[id] = {file.filename, file.mediaType, stored};
    }
    context_.record({.kind = LocalServiceEntry::Kind::attachment,
                     .method = request.method,
                     .path = assistantAttachmentsPath,
                     .name = file.filename,
                     .size = file.bytes.size(),
                     .storedPath = stored,
                     .digest = digest,
                     .connectionID = request.connectionID});
    return ok(OrderedJSON::Object{{"id", id},
                                  {"url", context_.baseURL + mediaBase + "assistant/attachments/" + id},
                                  {"mediaType", file.mediaType},
                                  {"filename", file.filename},
                                  {"sizeBytes", static_cast<std::int64_t>(file.bytes.size())}});
}

} // namespace korvane::testing::localservice
