// The SFTP host's store, an object store of the S3 kind the service serves itself, and the
// landings of the files the host is sent.

#include "Imaging/ImageMetadata.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "KorvaneCore/photo/ExifCaptureFields.h"
#include "Text/ASCIICase.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceState.h"
#include "testing/MD5.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korvane::testing {

using namespace localservice;
namespace fs = std::filesystem;

namespace {

// A landed JPEG that lacks its end marker was cut off in transfer: the service holds no photo then.
bool looksComplete(const std::string& path, const std::string& name) {
    const std::string lower = Text::asciiLowercased(name);
    const bool jpeg = lower.ends_with(".jpg") || lower.ends_with(".jpeg");
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size == 0) {
        return false;
    }
    if (!jpeg) {
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    in.seekg(-2, std::ios::end);
    char end[2] = {};
    in.read(end, 2);
    return in && static_cast<unsigned char>(end[0]) == 0xFF && static_cast<unsigned char>(end[1]) == 0xD9;
}

} // namespace

namespace localservice {

std::optional<std::string> receivedCaptureDate(const std::string& path) {
    if (auto texts = ImageMetadata::captureTexts(path)) {
        return ExifCaptureFields{texts->dateTimeOriginal, texts->subsecTimeOriginal,
                                 texts->offsetTimeOriginal, texts->offsetTime}
            .captureDate(true);
    }
    return std::nullopt;
}

std::uint64_t sequenceOf(const std::string& fileName) {
    const std::size_t digits = fileName.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || digits > 12 || fileName[digits] != '-') {
        return 0;
    }
    return std::stoull(fileName.substr(0, digits));
}

std::string sequenceName(std::uint64_t sequence, const std::string& name) {
    std::string number = std::to_string(sequence);
    return std::string(6 - std::min<std::size_t>(6, number.size()), '0') + number + "-" + name;
}

} // namespace localservice

// The SFTP host keeps what it is sent in this store, an object store of the S3 kind with one
// bucket: every file arrives here whole, in one PUT, before the host answers its close, so each
// is taken with its own bytes however soon the next of the same name follows it to the same
// remote path. The host also lists the bucket and asks after a name (HEAD), to know it is there
// and to check the size and digest it wrote. An object store rather than WebDAV because the
// host paces every WebDAV request it makes to one each 10 ms, two a file: no more than about
// 50 files a second could land whoever sent them.
ScriptedResponse LocalService::State::hostStoreAnswer(const RecordedRequest& request) {
    const std::string path = request.path();
    if (path != "/" + hostBucket && !path.starts_with("/" + hostBucket + "/")) {
        return ScriptedResponse::text(404, "");
    }
    const std::string name =
        percentDecoded(std::string_view(path).substr(std::min(path.size(), hostBucket.size() + 2)));
    if (name.empty()) {
        if (request.method == "GET") {
            return hostStoreListing(request);
        }
        // The bucket is there.
        return ScriptedResponse::text(200, "");
    }
    if (request.method == "PUT") {
        // A copy in place only sets what is said about an object (as a time it was changed):
        // nothing was sent, and nothing lands.
        if (request.hasHeader("x-amz-copy-source")) {
            std::lock_guard lock(mutex);
            const auto found = hostStore.find(name);
            if (found == hostStore.end()) {
                return ScriptedResponse::text(404, "");
            }
            return ScriptedResponse::text(
                200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CopyObjectResult><LastModified>" +
                         std::string(hostStoreModified) + "</LastModified><ETag>\"" + found->second.md5 +
                         "\"</ETag></CopyObjectResult>");
        }
        // The host's own names (a dot file, a part being written) are nobody's photo.
        if (!name.starts_with(".") && name.find(".partial") == std::string::npos &&
            name.find('/') == std::string::npos) {
            land(name, request.body);
        }
        HeldObject held{request.body.size(), md5Hex(request.body)};
        ScriptedResponse answer = ScriptedResponse::text(200, "");
        answer.headers = {{"ETag", "\"" + held.md5 + "\""}};
        std::lock_guard lock(mutex);
        hostStore[name] = std::move(held);
        return answer;
    }
    if (request.method == "HEAD") {
        std::lock_guard lock(mutex);
        const auto found = hostStore.find(name);
        if (found == hostStore.end()) {
            return ScriptedResponse::text(404, "");
        }
        ScriptedResponse answer = ScriptedResponse::text(200, "");
        answer.headers = {{"Content-Length", std::to_string(found->second.size)},
                          {"ETag", "\"" + found->second.md5 + "\""},
                          {"Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT"},
                          {"Content-Type", "application/octet-stream"}};
        return answer;
    }
    if (request.method == "DELETE") {
        std::lock_guard lock(mutex);
        hostStore.erase(name);
        return ScriptedResponse::text(204, "");
    }
    // Nothing is read back.
    return ScriptedResponse::text(405, "");
}

// The bucket's names under the asked prefix, all in one answer; a name with a "/" past the
// prefix stands as its folder. Names are URL-encoded, as the host asks them to be.
ScriptedResponse LocalService::State::hostStoreListing(const RecordedRequest& request) {
    const std::string prefix = percentDecoded(queryValue(request.target, "prefix"), true);
    const std::string delimiter = percentDecoded(queryValue(request.target, "delimiter"), true);
    std::string contents;
    std::set<std::string> folders;
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex);
        for (auto it = hostStore.lower_bound(prefix); it != hostStore.end() && it->first.starts_with(prefix);
             ++it) {
            const auto& [held, object] = *it;
            if (const std::size_t cut =
                    delimiter.empty() ? std::string::npos : held.find(delimiter, prefix.size());
                cut != std::string::npos) {
                folders.insert(held.substr(0, cut + delimiter.size()));
                continue;
            }
            ++count;
            contents += "<Contents><Key>" + IdentifierText::uriComponentEncoded(held) +
                        "</Key><LastModified>" + hostStoreModified + "</LastModified><ETag>&quot;" +
                        object.md5 + "&quot;</ETag><Size>" + std::to_string(object.size) +
                        "</Size><StorageClass>STANDARD</StorageClass></Contents>";
        }
    }
    for (const std::string& folder : folders) {
        contents += "<CommonPrefixes><Prefix>" + IdentifierText::uriComponentEncoded(folder) +
                    "</Prefix></CommonPrefixes>";
    }
    ScriptedResponse answer = ScriptedResponse::text(
        200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult "
             "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>" +
                 hostBucket + "</Name><Prefix>" + IdentifierText::uriComponentEncoded(prefix) +
                 "</Prefix><KeyCount>" + std::to_string(count + folders.size()) + "</KeyCount><MaxKeys>" +
                 std::to_string(count + folders.size() + 1000) +
                 "</MaxKeys><EncodingType>url</EncodingType><IsTruncated>false</IsTruncated>" + contents +
                 "</ListBucketResult>");
    answer.headers = {{"Content-Type", "application/xml"}};
    return answer;
}

// A file the SFTP host was sent, kept in the store under a name of its own. Its bytes are on
// disk and its landing in the journal before the host is answered: a kill after that loses
// neither, and a kill before it leaves the sender's close unanswered, so it sends the file again.
void LocalService::State::land(const std::string& name, const std::string& bytes) {
    const std::string stored = receivedFolder + "/photos/" + sequenceName(++sequence, name);
    writeText(stored, bytes);
    const std::uint64_t size = bytes.size();
    const bool complete = looksComplete(stored, name);
    const std::optional<std::string> capturedAt = complete ? receivedCaptureDate(stored) : std::nullopt;
    {
        std::lock_guard lock(mutex);
        if (complete) {
            photos.push_back(localservice::receivedPhoto(nextID++, name, capturedAt, stored, size));
            storageUsed += static_cast<std::int64_t>(size);
        }
        recordHeld({.kind = LocalServiceEntry::Kind::photo,
                    .name = name,
                    .size = size,
                    .storedPath = stored,
                    .complete = complete});
    }
    // The state is kept with the next request, not here: landings that come at once would
    // each wait for the whole state to be written. Until then the journal holds the landing,
    // and a start after a kill takes it from there.
}

} // namespace korvane::testing
