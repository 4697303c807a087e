// The video uploads' exchanges: the upload made, its parts' presigned storage addresses, the
// parts put there, and the video completed from them.

#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceState.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korvane::testing {

using namespace localservice;
namespace fs = std::filesystem;

// Makes a new signature for a storage path and keeps it as the one storagePut accepts there;
// presigning the same path again replaces the earlier signature. The map's key is the path without
// base address or query. It writes shared state, so the caller has to hold the mutex, as
// videoExchange does.
std::string LocalService::State::presign(const std::string& storagePath) {
    std::string signature = randomToken(24);
    storageTokens[storagePath] = signature;
    return baseURL + storagePath + "?signature=" + signature;
}

// The status and the creation time are constants, whatever has become of the upload. The title is
// the file name without its last extension: "trip.day1.mp4" gives "trip.day1".
OrderedJSON LocalService::State::videoResult(std::int64_t id, const Video& video) const {
    return OrderedJSON::Object{{"id", id},
                               {"title", fs::path(video.filename).stem().string()},
                               {"filename", video.filename},
                               {"sizeBytes", static_cast<std::int64_t>(video.sizeBytes)},
                               {"mimeType", "video/mp4"},
                               {"status", "processing"},
                               {"createdAt", static_cast<std::int64_t>(1767225600)}};
}

// Answers one POST of an upload, chosen by the number of segments and the step's name. A client
// first creates the video and gets its id, then asks for the parts' addresses, puts the parts
// there through storagePut and names them in "complete". An empty result means that the request is
// none of these exchanges or names an unknown video. The caller passes at least the four leading
// segments.
std::optional<ScriptedResponse> LocalService::State::videoExchange(const RecordedRequest& request,
                                                                   const std::vector<std::string>& segments) {
    // api v1 upload videos [id [step [confirm]]]
    if (request.method != "POST") {
        return std::nullopt;
    }
    if (!authorized(request)) {
        return refused(401, "Unauthorized");
    }
    auto body = parseBody(request.body);
    if (!body) {
        return refused(400, "Bad request");
    }
    // The ids, videos, signatures and library are shared between requests, so the lock covers
    // everything below; only "complete" lets go of it before returning.
    std::unique_lock lock(mutex);
    if (segments.size() == 4) {
        const auto size = numberMember(&*body, "sizeBytes");
        const std::string filename = textMember(&*body, "filename");
        if (!size || *size < 0 || filename.empty()) {
            return refused(400, "A video needs a name and a size");
        }
        const std::int64_t id = nextID++;
        const auto partSize = static_cast<std::int64_t>(options.videoPartSize);
        Video video;
        video.filename = filename;
        video.sizeBytes = static_cast<std::uint64_t>(*size);
        // Rounds up, with at least one part: at a part size of 5, 11 bytes make 3 parts and an
        // empty file makes 1. The part size is the divisor and has to be positive.
        video.partCount = std::max<std::int64_t>(1, (*size + partSize - 1) / partSize);
        videos[id] = video;
        return ok(OrderedJSON::Object{{"videoId", id},
                                      {"s3Key", "videos/" + std::to_string(id) + "/" + filename},
                                      {"partSizeBytes", partSize},
                                      {"partCount", video.partCount},
                                      {"contentType", textMember(&*body, "mimeType")}});
    }
    const auto id = wholeNumber(segments[4]);
    auto found = id ? videos.find(*id) : videos.end();
    if (found == videos.end()) {
        return std::nullopt;
    }
    Video& video = found->second;
    const std::string step = segments.size() >= 6 ? segments[5] : "";
    const bool confirm = segments.size() == 7 && segments[6] == "confirm";
    // storagePut takes the id from the third segment of this path, the kind of upload from the
    // fourth and the part's number from the fifth.
    const std::string base = storageBase + std::to_string(*id);
    if (step == "parts" && segments.size() == 6) {
        OrderedJSON::Array urls;
        const OrderedJSON* numbers = body->member("partNumbers");
        if (numbers && numbers->arrayValue()) {
            for (const OrderedJSON& number : *numbers->arrayValue()) {
                // An entry that is no number becomes 0, which the range check refuses because
                // parts count from 1.
                const auto n = static_cast<std::int64_t>(number.numberValue().value_or(0));
                if (n < 1 || n > video.partCount) {
                    return refused(400, "No such part");
                }
                urls.push_back(OrderedJSON::Object{{"partNumber", n},
                                                   {"url", presign(base + "/parts/" + std::to_string(n))},
                                                   {"expiresAt", "2099-01-01T00:00:00Z"}});
            }
        }
        return ok(OrderedJSON::Object{{"parts", std::move(urls)}});
    }
    if (step == "complete" && segments.size() == 6) {
        // A second completion would add the video to the library again and count its bytes twice
        // in storageUsed.
        if (video.completed) {
            return refused(409, "The video is already complete");
        }
        const OrderedJSON* listed = body->member("parts");
        std::vector<std::int64_t> numbers;
        if (listed && listed->arrayValue()) {
            for (const OrderedJSON& part : *listed->arrayValue()) {
                const auto n = numberMember(&part, "partNumber").value_or(0);
                // The test with contains comes first because indexing would insert an empty etag
                // for an unknown part. The etag must match the text storagePut answered with, its
                // quotes included.
                if (!video.etags.contains(n) || video.etags[n] != textMember(&part, "etag")) {
                    return refused(400, "Part " + std::to_string(n) + " was not stored");
                }
                numbers.push_back(n);
            }
        }
        if (static_cast<std::int64_t>(numbers.size()) != video.partCount) {
            return refused(400, "Not every part was named");
        }
        const std::string stored = receivedFolder + "/videos/" + sequenceName(++sequence, video.filename);
        {
            // The inner block closes the stream before the size is read below; bytes still in its
            // buffer would be missing from that size. The parts are joined in the order the client
            // listed them.
            std::ofstream out(stored, std::ios::binary);
            for (std::int64_t n : numbers) {
                out << readText(video.parts[n]);
            }
        }
        video.completed = true;
        const std::uint64_t size = fs::file_size(stored);
        // The library, the storage count and the entry use the size measured on the joined file,
        // while videoResult goes on giving the size announced at creation.
        media.videos.push_back({*id, video.filename, size, stored, localservice::now()});
        storageUsed += static_cast<std::int64_t>(size);
        // Built while the lock still guards the video, since after the unlock only local values
        // may be used.
        OrderedJSON answer = videoResult(*id, video);
        recordHeld({.kind = LocalServiceEntry::Kind::video,
                    .name = video.filename,
                    .size = size,
                    .storedPath = stored,
                    .videoId = *id});
        lock.unlock();
        persist();
        return ok(answer);
    }
    // This path has no fifth segment, so storagePut keeps the file as "thumbnail" in the video's
    // folder and makes no etag for it.
    if (step == "thumbnail" && segments.size() == 6) {
        return ok(OrderedJSON::Object{{"uploadUrl", presign(base + "/thumbnail")},
                                      {"s3Key", "videos/" + std::to_string(*id) + "/thumbnail.jpg"},
                                      {"contentType", "image/jpeg"},
                                      {"expiresAt", "2099-01-01T00:00:00Z"}});
    }
    if (step == "thumbnail" && confirm) {
        return ok(videoResult(*id, video));
    }
    if (step == "audio" && segments.size() == 6) {
        OrderedJSON::Array targets;
        const OrderedJSON* chunks = body->member("chunks");
        if (chunks && chunks->arrayValue()) {
            for (const OrderedJSON& chunk : *chunks->arrayValue()) {
                const auto index = numberMember(&chunk, "index").value_or(0);
                // One key serves both the storage path and the s3Key; chunk 0 ends in "/audio/0"
                // and is stored as "audio-0".
                const std::string key = "/audio/" + std::to_string(index);
                targets.push_back(OrderedJSON::Object{{"index", index},
                                                      {"uploadUrl", presign(base + key)},
                                                      {"s3Key", "videos/" + std::to_string(*id) + key},
                                                      {"contentType", "audio/mp4"},
                                                      {"expiresAt", "2099-01-01T00:00:00Z"}});
            }
        }
        return ok(OrderedJSON::Object{{"chunks", std::move(targets)}});
    }
    if (step == "audio" && confirm) {
        // Counts the chunks named in this very body, as the earlier audio step left nothing behind
        // but signatures.
        const OrderedJSON* chunks = body->member("chunks");
        const auto count = chunks && chunks->arrayValue() ? chunks->arrayValue()->size() : 0;
        return ok(OrderedJSON::Object{{"videoId", *id},
                                      {"chunkCount", static_cast<std::int64_t>(count)},
                                      {"sizeBytes", static_cast<std::int64_t>(0)}});
    }
    return std::nullopt;
}

// A PUT to a presigned URL: only the signature handed out for that path is taken.
std::optional<ScriptedResponse> LocalService::State::storagePut(const RecordedRequest& request,
                                                                const std::vector<std::string>& segments) {
    if (request.method != "PUT" || segments.size() < 4) {
        return std::nullopt;
    }
    const std::string path = request.path();
    std::unique_lock lock(mutex);
    // A path that was never presigned gives an empty result, while a wrong signature for a known
    // path gives 403. The signature stays after use, so a part can be put again at the same
    // address.
    auto signature = storageTokens.find(path);
    if (signature == storageTokens.end()) {
        return std::nullopt;
    }
    if (queryValue(request.target, "signature") != signature->second) {
        return ScriptedResponse::text(403, "SignatureDoesNotMatch\n");
    }
    const auto id = wholeNumber(segments[2]);
    auto found = id ? videos.find(*id) : videos.end();
    if (found == videos.end()) {
        return std::nullopt;
    }
    const std::string folder = receivedFolder + "/videos/" + std::to_string(*id);
    fs::create_directories(folder);
    // Each target becomes one flat file: "parts" and "3" give "parts-3".
    std::string stored = folder + "/" + segments[3] + (segments.size() > 4 ? "-" + segments[4] : "");
    writeText(stored, request.body);
    ScriptedResponse answer = ScriptedResponse::text(200, "");
    // Only parts go on to get an etag and an entry; thumbnails and audio chunks are done once they
    // are stored.
    if (segments[3] != "parts" || segments.size() != 5) {
        return answer;
    }
    const std::int64_t n = wholeNumber(segments[4]).value_or(0);
    // HTTP writes an ETag in quotes, and they belong to the text that is compared on completion.
    // std::hash promises equal results only within one run of the program.
    const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(request.body)) + "\"";
    found->second.parts[n] = stored;
    found->second.etags[n] = etag;
    // Copied under the lock, because the map's entry may change once it is released and record()
    // is called without it.
    const std::string filename = found->second.filename;
    lock.unlock();
    answer.headers = {{"ETag", etag}};
    record({.kind = LocalServiceEntry::Kind::part,
            .name = filename,
            .size = request.body.size(),
            .storedPath = stored,
            .videoId = *id,
            .partNumber = static_cast<int>(n)});
    return answer;
}

} // namespace korvane::testing
