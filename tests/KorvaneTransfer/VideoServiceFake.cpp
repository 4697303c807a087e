/*
 * The constructor registers the routes, and their handlers share the scripted refusals, held
 * parts, ETags and received bodies under one mutex. The part, thumbnail and audio endpoints hand
 * out URLs that lead back to storage routes on the same server, so a client following them has its
 * PUTs kept here. A completion then joins the kept parts, and tests read the results through the
 * getters. Scripting calls change what later PUTs get, so they belong before the upload they are
 * meant for.
 */
#include "VideoServiceFake.h"

#include "KorvaneHome/json/OrderedJSON.h"

#include <cmath>

namespace korvane::testing {

namespace {

// API endpoints answer inside this envelope; the storage routes answer with a bare status and
// headers.
std::string envelope(const OrderedJSON& data) {
    return OrderedJSON::text(OrderedJSON::Object{{"code", 0}, {"msg", "ok"}, {"data", data}}, 0);
}

// Refusals wait on this gate while parts are held; the PUT that completes the held set opens it.
const std::string heldGate = "held parts in flight";

ScriptedResponse answer(const OrderedJSON& data) {
    return ScriptedResponse::json(200, envelope(data));
}

} // namespace

VideoServiceFake::VideoServiceFake(HTTPTestServer& server)
    : VideoServiceFake(server, Options{}) {}

VideoServiceFake::VideoServiceFake(HTTPTestServer& server, Options options)
    : server_(server)
    , options_(std::move(options)) {
    // Runs after the members are set, since it reads options_ to build paths. The handlers capture
    // this, so the fake must outlive any request the server can still pass to them.
    install();
}

std::string VideoServiceFake::storageURL(std::string_view path) const {
    return server_.url("/storage" + std::string(path));
}

void VideoServiceFake::install() {
    const std::string base = "/api/v1/upload/videos";
    const std::string video = base + "/" + std::to_string(options_.videoId);

    server_.route(base, [this](const RecordedRequest& request) {
        OrderedJSON init = OrderedJSON::parse(request.body);
        const double size = *init.member("sizeBytes")->numberValue();
        // 25 bytes in parts of 10 give ceil(2.5) = 3, and a size of 0 still plans one part. A
        // scripted partCount is sent as it is, fractions included.
        double count = options_.partCount.value_or(
            std::max(1.0, std::ceil(size / static_cast<double>(options_.partSizeBytes))));
        {
            // Only init_ needs the lock here: options_ does not change after construction.
            std::lock_guard lock(mutex_);
            init_ = request.body;
        }
        return answer(OrderedJSON::Object{{"videoId", options_.videoId},
                                          {"s3Key", "videos/7.mp4"},
                                          {"partSizeBytes", options_.partSizeBytes},
                                          {"partCount", count},
                                          {"contentType", "video/mp4"}});
    });

    server_.route(video + "/parts", [this](const RecordedRequest& request) {
        OrderedJSON asked = OrderedJSON::parse(request.body);
        OrderedJSON::Array urls;
        // Numbers are not checked against the plan: one above maxParts still gets a URL, but no
        // storage route is registered for it.
        for (const OrderedJSON& number : *asked.member("partNumbers")->arrayValue()) {
            const auto n = static_cast<std::int64_t>(*number.numberValue());
            urls.push_back(
                OrderedJSON::Object{{"partNumber", n},
                                    {"url", storageURL("/part/" + std::to_string(n) + "?X-Sig=abc")},
                                    {"expiresAt", "2030-01-01T00:00:00Z"}});
        }
        return answer(OrderedJSON::Object{{"parts", std::move(urls)}});
    });

    for (int n = 1; n <= options_.maxParts; ++n) {
        server_.route("/storage/part/" + std::to_string(n), [this, n](const RecordedRequest& request) {
            std::unique_lock lock(mutex_);
            // Recorded before the outcome is chosen, so held and refused PUTs are listed too, and
            // a retried part appears once per attempt.
            partsPut_.push_back(n);
            ScriptedResponse response;
            // The order of the checks sets the priority: a hold beats a permanent refusal, which
            // beats the queued statuses. Only a PUT that gets past all three is stored.
            if (held_.contains(n)) {
                heldArrived_.insert(n);
                // With parts 2 and 3 held, the gate opens when both have arrived; a second PUT of
                // part 2 does not count as part 3.
                if (heldArrived_ == held_) {
                    // Released first so that nothing openGate sets off runs into this mutex while
                    // it is held.
                    lock.unlock();
                    server_.openGate(heldGate);
                }
                response.behaviour = ScriptedResponse::Behaviour::neverAnswer;
                return response;
            }
            if (auto always = partAlwaysFails_.find(n); always != partAlwaysFails_.end()) {
                ScriptedResponse refused = ScriptedResponse::text(always->second, "refused");
                // With parts held, a refusal waits until they are all in flight.
                if (!held_.empty()) {
                    refused.gate = heldGate;
                }
                return refused;
            }
            // After failPart(3, {500, 403}), the first PUT of part 3 gets 500, the second 403, and
            // the third finds the queue empty and is stored.
            if (auto failures = partFailures_.find(n);
                failures != partFailures_.end() && !failures->second.empty()) {
                int status = failures->second.front();
                failures->second.pop_front();
                return ScriptedResponse::text(status, "refused");
            }
            // Keyed by number, so a repeated PUT replaces the earlier body instead of adding to
            // it.
            parts_[n] = request.body;
            auto etag = etags_.find(n);
            response.status = 200;
            response.headers = {
                {"ETag", etag != etags_.end() ? etag->second : "\"etag-" + std::to_string(n) + "\""}};
            return response;
        });
    }

    server_.route(video + "/complete", [this](const RecordedRequest& request) {
        OrderedJSON completion = OrderedJSON::parse(request.body);
        std::string joined;
        {
            std::lock_guard lock(mutex_);
            completion_ = request.body;
            // Follows the order of the request's list without sorting: naming part 2 before part 1
            // puts its bytes first. A part that was never stored is skipped, so a gap shows up as
            // missing bytes in the result, not as an error answer.
            for (const OrderedJSON& part : *completion.member("parts")->arrayValue()) {
                auto found =
                    parts_.find(static_cast<std::int64_t>(*part.member("partNumber")->numberValue()));
                if (found != parts_.end()) {
                    joined += found->second;
                }
            }
            reassembled_ = joined;
        }
        OrderedJSON::Object result{{"title", "clip"},         {"filename", "clip.mp4"}, {"sizeBytes", 0},
                                   {"mimeType", "video/mp4"}, {"status", "processing"}, {"createdAt", 1}};
        if (options_.completedId) {
            result.setValue("id", *options_.completedId);
        }
        return answer(result);
    });

    server_.route(video + "/thumbnail", [this](const RecordedRequest&) {
        return answer(OrderedJSON::Object{{"uploadUrl", storageURL("/thumbnail?X-Sig=abc")},
                                          {"s3Key", "thumbnails/7.jpg"},
                                          {"contentType", "image/jpeg"},
                                          {"expiresAt", "2030-01-01T00:00:00Z"}});
    });
    server_.route("/storage/thumbnail", [this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        // Holds one upload; another PUT replaces both body and content type.
        thumbnail_ = Stored{request.body, request.header("Content-Type")};
        ScriptedResponse response;
        response.status = 200;
        return response;
    });
    server_.route(video + "/thumbnail/confirm", [](const RecordedRequest&) {
        return answer(OrderedJSON::Object{{"id", 7},
                                          {"title", "clip"},
                                          {"filename", "clip.mp4"},
                                          {"sizeBytes", 0},
                                          {"mimeType", "video/mp4"},
                                          {"status", "uploading"},
                                          {"createdAt", 1}});
    });

    server_.route(video + "/audio", [this](const RecordedRequest& request) {
        OrderedJSON manifest = OrderedJSON::parse(request.body);
        OrderedJSON::Array targets;
        std::vector<int> indexes;
        // A scripted list replaces the announced indexes entirely, so a test can answer with
        // missing or unannounced chunks.
        if (options_.audioTargets) {
            indexes = *options_.audioTargets;
        } else {
            for (const OrderedJSON& chunk : *manifest.member("chunks")->arrayValue()) {
                indexes.push_back(static_cast<int>(*chunk.member("index")->numberValue()));
            }
        }
        for (int index : indexes) {
            targets.push_back(
                OrderedJSON::Object{{"index", index},
                                    {"uploadUrl", storageURL("/audio/" + std::to_string(index))},
                                    {"s3Key", "audio/" + std::to_string(index)},
                                    {"contentType", "audio/mp4"},
                                    {"expiresAt", "2030-01-01T00:00:00Z"}});
        }
        return answer(OrderedJSON::Object{{"chunks", std::move(targets)}});
    });
    // Chunk indexes start at 0, part numbers at 1: with maxParts at 64 there are 65 audio paths
    // and 64 part paths.
    for (int index = 0; index <= options_.maxParts; ++index) {
        server_.route("/storage/audio/" + std::to_string(index),
                      [this, index](const RecordedRequest& request) {
                          std::lock_guard lock(mutex_);
                          audio_[index] = Stored{request.body, request.header("Content-Type")};
                          ScriptedResponse response;
                          response.status = 200;
                          return response;
                      });
    }
    // The count and size are constants, not taken from the chunks stored in audio_.
    server_.route(video + "/audio/confirm", [this](const RecordedRequest&) {
        return answer(
            OrderedJSON::Object{{"videoId", options_.videoId}, {"chunkCount", 1}, {"sizeBytes", 1}});
    });
}

// Replaces statuses left over from an earlier call for this part; an empty list clears them.
void VideoServiceFake::failPart(std::int64_t part, std::vector<int> statuses) {
    std::lock_guard lock(mutex_);
    partFailures_[part] = std::deque<int>(statuses.begin(), statuses.end());
}

// Has no counterpart that lifts it, so the part is refused for the rest of the fake's life, and
// statuses queued with failPart are not used up.
void VideoServiceFake::alwaysFailPart(std::int64_t part, int status) {
    std::lock_guard lock(mutex_);
    partAlwaysFails_[part] = status;
}

// An empty value is still an entry in the map, so it is sent in place of the default.
void VideoServiceFake::etagForPart(std::int64_t part, std::string etag) {
    std::lock_guard lock(mutex_);
    etags_[part] = std::move(etag);
}

// Hold all the parts before the upload starts: the gate opens as soon as the arrived set equals
// the held one, so a part added after that no longer delays refusals. Each held part must also be
// sent, or the waiting refusals stay unanswered.
void VideoServiceFake::holdPart(std::int64_t part) {
    std::lock_guard lock(mutex_);
    held_.insert(part);
}

// Returns a copy made under the lock, as the other getters do, because a handler may be writing
// while the test reads. Empty until an init request has arrived.
std::string VideoServiceFake::initBody() const {
    std::lock_guard lock(mutex_);
    return init_;
}

std::string VideoServiceFake::completionBody() const {
    std::lock_guard lock(mutex_);
    return completion_;
}

// Set by the completion request, so it stays empty while parts are merely being stored.
std::string VideoServiceFake::reassembled() const {
    std::lock_guard lock(mutex_);
    return reassembled_;
}

std::vector<std::int64_t> VideoServiceFake::partsPut() const {
    std::lock_guard lock(mutex_);
    return partsPut_;
}

std::optional<VideoServiceFake::Stored> VideoServiceFake::thumbnail() const {
    std::lock_guard lock(mutex_);
    return thumbnail_;
}

std::map<int, VideoServiceFake::Stored> VideoServiceFake::audioChunks() const {
    std::lock_guard lock(mutex_);
    return audio_;
}

} // namespace korvane::testing
