#include "KorvaneTransfer/video/DesktopVideoUploader.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneCore/upload/RecordedTime.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace korvane {

namespace {

const std::string videosPath = "/api/v1/upload/videos";

std::string videoPath(std::int64_t videoId, std::string_view suffix) {
    return videosPath + "/" + std::to_string(videoId) + std::string(suffix);
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// Numbers in messages as JSON writes them, except that the values JSON has no text for are
// named, so that a part size of 0 reads "Infinity" rather than "null".
std::string numberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    return OrderedJSON::formatNumber(value);
}

std::optional<std::int64_t> wholeNumber(const OrderedJSON* value) {
    if (!value) {
        return std::nullopt;
    }
    std::optional<double> number = value->numberValue();
    // 2^63 is the first double beyond the signed 64-bit range; -2^63 is the last one inside.
    if (!number || !std::isfinite(*number) || std::floor(*number) != *number ||
        *number < -9223372036854775808.0 || *number >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*number);
}

std::optional<std::string> nonEmptyText(const OrderedJSON::Object& object, std::string_view key) {
    std::optional<std::string> text = object.string(key);
    if (text && text->empty()) {
        return std::nullopt;
    }
    return text;
}

using C = UploadFailureCause;
using K = UploadNoteKind;

// A refusal of the uploader's own, worded by `words`; none of them is a fault of the network or
// the file, whatever a status or a number in its words reads.
UploadFailure refusal(const UploadWording& words, UploadNote note, C cause = C::other) {
    return UploadFailure(words(note), cause);
}

// The "data" of an answer; its "msg", else a text of our own, when there is none.
const OrderedJSON& dataOf(const std::optional<OrderedJSON>& answer, const UploadWording& words) {
    const OrderedJSON::Object* object = answer ? answer->objectValue() : nullptr;
    if (object) {
        const OrderedJSON* data = object->value("data");
        if (data && !data->isNull()) {
            return *data;
        }
        if (std::optional<std::string> message = nonEmptyText(*object, "msg")) {
            throw UploadFailure::serviceAnswer(*message);
        }
    }
    throw refusal(words, {.kind = K::noData});
}

struct PlanNumbers {
    std::int64_t videoId = 0;
    std::int64_t partSizeBytes = 0;
    std::int64_t partCount = 0;
};

PlanNumbers readPlan(const OrderedJSON& data, std::int64_t size, const UploadWording& words) {
    const OrderedJSON::Object* object = data.objectValue();
    auto number = [object](std::string_view key) -> std::optional<double> {
        const OrderedJSON* value = object ? object->value(key) : nullptr;
        return value ? value->numberValue() : std::nullopt;
    };
    std::optional<double> videoId = number("videoId");
    std::optional<double> partSize = number("partSizeBytes");
    std::optional<double> partCount = number("partCount");
    if (!videoId || !partSize || !partCount) {
        throw refusal(words, {.kind = K::unexpectedPlan});
    }
    // The count is checked before the plan's numbers themselves, so a part size of 0 shows as a
    // count that cannot be met (Infinity, NaN for an empty file).
    double needed = std::ceil(static_cast<double>(size) / *partSize);
    if (!std::isnan(needed) && needed < 1) {
        needed = 1;
    }
    if (*partCount != needed) {
        throw refusal(
            words, {.kind = K::planMismatch, .name = numberText(*partCount), .detail = numberText(needed)});
    }
    std::optional<std::int64_t> id = wholeNumber(object->value("videoId"));
    std::optional<std::int64_t> bytes = wholeNumber(object->value("partSizeBytes"));
    std::optional<std::int64_t> count = wholeNumber(object->value("partCount"));
    if (!id || !bytes || !count || *bytes < 1) {
        throw refusal(words, {.kind = K::unexpectedPlan});
    }
    return {*id, *bytes, *count};
}

// Best effort: the poster and the sound never stop an upload, unless it is being cancelled.
template <class F> Async<void> bestEffort(F step) {
    try {
        co_await step();
    } catch (...) {
        // The step's own failure is dropped; cancellation goes on.
        if (isCancelled()) {
            throw;
        }
    }
}

} // namespace

// The plan as the steps of an upload pass it on.
struct DesktopVideoUploader::Plan : PlanNumbers {};

// What the part workers of one upload share, only under its lock.
struct DesktopVideoUploader::PartsInFlight {
    std::mutex mutex;
    std::int64_t next = 1;
    std::int64_t uploaded = 0;
    std::vector<CompletedPart> completed;
    // Set once a part has given up: the upload fails whatever the others do, so no further part is
    // started.
    bool stopped = false;
};

OrderedJSON DesktopVideoUploader::initBody(const DesktopVideoInit& input) {
    const VideoMetadata& facts = input.metadata;
    OrderedJSON::Object body{
        {"containerFormat", facts.containerFormat},
        {"durationSeconds", facts.durationSeconds},
        {"filename", input.filename},
        {"hasAudio", facts.hasAudio},
        {"height", facts.height},
        {"mimeType", input.mimeType},
        {"sizeBytes", input.sizeBytes},
        {"videoCodec", facts.videoCodec},
        {"width", facts.width},
    };
    if (facts.audioCodec && !facts.audioCodec->empty()) {
        body.setValue("audioCodec", *facts.audioCodec);
    }
    if (facts.audioLanguage && !facts.audioLanguage->empty()) {
        body.setValue("audioLanguage", *facts.audioLanguage);
    }
    if (facts.bitrateBps && *facts.bitrateBps != 0) {
        body.setValue("bitrateBps", *facts.bitrateBps);
    }
    if (facts.frameRate && *facts.frameRate != 0 && !std::isnan(*facts.frameRate)) {
        body.setValue("frameRate", *facts.frameRate);
    }
    if (facts.recordedAt) {
        body.setValue("recordedAt", RecordedTime::format(*facts.recordedAt));
    }
    return body;
}

OrderedJSON DesktopVideoUploader::manifestBody(const DesktopVideoAudio& audio) {
    OrderedJSON::Array chunks;
    for (const DesktopVideoAudio::Chunk& chunk : audio.chunks) {
        chunks.push_back(OrderedJSON::Object{
            {"endSeconds", chunk.endSeconds},
            {"index", chunk.index},
            {"sizeBytes", static_cast<std::int64_t>(chunk.body.size())},
            {"startSeconds", chunk.startSeconds},
        });
    }
    return OrderedJSON::Object{{"chunks", std::move(chunks)}, {"mimeType", audio.mimeType}};
}

Async<std::optional<OrderedJSON>>
DesktopVideoUploader::sendJSON(std::string path, OrderedJSON body,
                               const DesktopVideoUploadOptions& options) const {
    std::optional<VideoAccount> account;
    if (options.pinnedAccount) {
        account = co_await options.pinnedAccount();
    }
    DesktopVideoAPIResponse answer =
        co_await api.post(std::move(path), OrderedJSON::text(body, 0), std::move(account));
    if (answer.body.empty()) {
        if (isSuccess(answer.status)) {
            co_return std::nullopt;
        }
        throw refusal(words, {.kind = K::requestStatus, .count = answer.status});
    }
    // Parsed before the status is looked at: an error page that is no JSON says so.
    std::optional<OrderedJSON> value;
    try {
        value = OrderedJSON::parse(answer.body);
    } catch (const OrderedJSON::ParseError&) {
    }
    if (!value) {
        throw refusal(words, {.kind = K::expectedJSON, .name = answer.url});
    }
    if (isSuccess(answer.status)) {
        co_return value;
    }
    if (const OrderedJSON::Object* object = value->objectValue()) {
        if (std::optional<std::string> message = nonEmptyText(*object, "msg")) {
            throw UploadFailure::serviceAnswer(*message);
        }
    }
    throw refusal(words, {.kind = K::requestStatus, .count = answer.status});
}

Async<std::int64_t> DesktopVideoUploader::upload(DesktopVideoInit input, DesktopVideoPartReader readPart,
                                                 DesktopVideoUploadOptions options) const {
    const std::int64_t size = input.sizeBytes;
    if (size > sizeLimit) {
        throw refusal(words, {.kind = K::videoOverLimit, .count = sizeLimit}, C::size);
    }
    const Plan plan = co_await announce(input, options);
    if (options.thumbnail) {
        co_await bestEffort([&] { return sendThumbnail(plan.videoId, *options.thumbnail, options); });
    }
    if (options.audio && !options.audio->chunks.empty()) {
        co_await bestEffort([&] { return sendAudio(plan.videoId, *options.audio, options); });
    }
    std::vector<CompletedPart> completed = co_await sendParts(plan, size, readPart, options);
    co_return co_await complete(plan, std::move(completed), options);
}

// The announcement, and the plan it is answered with checked against the file's size.
Async<DesktopVideoUploader::Plan>
DesktopVideoUploader::announce(const DesktopVideoInit& input,
                               const DesktopVideoUploadOptions& options) const {
    std::optional<OrderedJSON> answer = co_await sendJSON(videosPath, initBody(input), options);
    co_return Plan{readPlan(dataOf(answer, words), input.sizeBytes, words)};
}

// The poster: a presigned target, the PUT, the confirmation with its BlurHash.
Async<void> DesktopVideoUploader::sendThumbnail(std::int64_t videoId, const DesktopVideoThumbnail& thumbnail,
                                                const DesktopVideoUploadOptions& options) const {
    OrderedJSON presign = OrderedJSON::Object{
        {"mimeType", thumbnail.mimeType}, {"sizeBytes", static_cast<std::int64_t>(thumbnail.body.size())}};
    std::optional<OrderedJSON> answer =
        co_await sendJSON(videoPath(videoId, "/thumbnail"), std::move(presign), options);
    const OrderedJSON& data = dataOf(answer, words);
    const OrderedJSON::Object* target = data.objectValue();
    std::string url = target ? target->stringOrEmpty("uploadUrl") : std::string();
    std::optional<std::string> contentType = target ? nonEmptyText(*target, "contentType") : std::nullopt;
    const OrderedJSON* key = target ? target->value("s3Key") : nullptr;
    OrderedJSON s3Key = key ? *key : OrderedJSON(nullptr);
    DesktopVideoStorageResponse stored = co_await api.put(
        std::move(url), std::make_shared<const std::string>(thumbnail.body), std::move(contentType));
    if (!isSuccess(stored.status)) {
        throw refusal(words, {.kind = K::thumbnailStatus, .count = stored.status});
    }
    OrderedJSON::Object confirm;
    if (thumbnail.blurhash && !thumbnail.blurhash->empty()) {
        confirm.setValue("blurhash", *thumbnail.blurhash);
    }
    confirm.setValue("s3Key", std::move(s3Key));
    dataOf(co_await sendJSON(videoPath(videoId, "/thumbnail/confirm"), std::move(confirm), options), words);
}

// The sound: its manifest presigned, each chunk PUT to its own target, the manifest confirmed.
Async<void> DesktopVideoUploader::sendAudio(std::int64_t videoId, const DesktopVideoAudio& audio,
                                            const DesktopVideoUploadOptions& options) const {
    OrderedJSON manifest = manifestBody(audio);
    std::optional<OrderedJSON> answer = co_await sendJSON(videoPath(videoId, "/audio"), manifest, options);
    const OrderedJSON& data = dataOf(answer, words);
    std::map<std::int64_t, const OrderedJSON::Object*> targets;
    const OrderedJSON* listed = data.objectValue() ? data.objectValue()->value("chunks") : nullptr;
    if (const OrderedJSON::Array* array = listed ? listed->arrayValue() : nullptr) {
        for (const OrderedJSON& element : *array) {
            if (const OrderedJSON::Object* target = element.objectValue()) {
                if (std::optional<std::int64_t> index = wholeNumber(target->value("index"))) {
                    targets[*index] = target;
                }
            }
        }
    }
    for (const DesktopVideoAudio::Chunk& chunk : audio.chunks) {
        auto found = targets.find(chunk.index);
        if (found == targets.end()) {
            throw refusal(words, {.kind = K::audioChunkUnsigned, .count = chunk.index});
        }
        DesktopVideoStorageResponse stored = co_await api.put(found->second->stringOrEmpty("uploadUrl"),
                                                              std::make_shared<const std::string>(chunk.body),
                                                              nonEmptyText(*found->second, "contentType"));
        if (!isSuccess(stored.status)) {
            throw refusal(words, {.kind = K::audioChunkStatus, .count = chunk.index, .total = stored.status});
        }
    }
    co_await sendJSON(videoPath(videoId, "/audio/confirm"), std::move(manifest), options);
}

// The file's parts over several workers; answers the parts stored, in the order they were.
Async<std::vector<DesktopVideoUploader::CompletedPart>>
DesktopVideoUploader::sendParts(const Plan& plan, std::int64_t size, const DesktopVideoPartReader& readPart,
                                const DesktopVideoUploadOptions& options) const {
    const std::int64_t workers = std::min<std::int64_t>(std::max(1, concurrency), plan.partCount);
    auto parts = std::make_shared<PartsInFlight>();
    std::exception_ptr failure;
    {
        // The first failure cancels the other workers, abandoning their PUTs: the upload cannot
        // succeed any more, and nothing resumes it.
        TaskGroup<void> group;
        for (std::int64_t i = 0; i < workers; ++i) {
            group.spawn([this, &plan, size, &readPart, parts, &options]() -> Async<void> {
                co_await partWorker(plan, size, readPart, *parts, options);
            });
        }
        failure = (co_await attempt(group.waitAll())).error();
    }
    checkCancellation();
    if (failure) {
        std::rethrow_exception(failure);
    }
    std::vector<CompletedPart> completed;
    {
        std::lock_guard lock(parts->mutex);
        completed = parts->completed;
    }
    co_return completed;
}

// One worker: takes the next part not yet taken until none is left or the upload stops.
Async<void> DesktopVideoUploader::partWorker(const Plan& plan, std::int64_t size,
                                             const DesktopVideoPartReader& readPart, PartsInFlight& parts,
                                             const DesktopVideoUploadOptions& options) const {
    try {
        for (;;) {
            std::int64_t n = 0;
            {
                std::lock_guard lock(parts.mutex);
                if (parts.stopped || parts.next > plan.partCount) {
                    co_return;
                }
                n = parts.next++;
            }
            if (isCancelled()) {
                co_return;
            }
            const std::int64_t start = (n - 1) * plan.partSizeBytes;
            const std::int64_t end = std::min(size, start + plan.partSizeBytes);
            // Read once and kept across the attempts, shared with each attempt's PUT rather than
            // copied; let go once the part is stored. A worker holds one part at a time.
            auto bytes = std::make_shared<const std::string>(co_await readPart(n, start, end));
            std::string etag = co_await sendPart(plan.videoId, n, bytes, options);
            bytes.reset();
            std::lock_guard lock(parts.mutex);
            parts.completed.push_back({n, std::move(etag)});
            parts.uploaded += end - start;
            if (options.onProgress) {
                options.onProgress(
                    {parts.uploaded, size,
                     size == 0 ? 100.0
                               : static_cast<double>(parts.uploaded) / static_cast<double>(size) * 100.0});
            }
        }
    } catch (...) {
        // Any end but success, cancellation too, stops the other parts; it is rethrown.
        std::lock_guard lock(parts.mutex);
        parts.stopped = true;
        throw;
    }
}

// Part n with its bounded number of attempts.
Async<std::string> DesktopVideoUploader::sendPart(std::int64_t videoId, std::int64_t partNumber,
                                                  const std::shared_ptr<const std::string>& bytes,
                                                  const DesktopVideoUploadOptions& options) const {
    const int attempts = std::max(1, maxAttempts);
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            co_return co_await attemptPart(videoId, partNumber, bytes, options);
        } catch (...) {
            // Kept, cancellation too, and handled below once the step is cleaned up.
            failure = std::current_exception();
        }
        // Retried at once, without a pause, with a fresh URL and the same bytes.
        if (isCancelled() || attempt >= attempts) {
            std::rethrow_exception(failure);
        }
    }
}

// One attempt at part n: a fresh presigned URL, the PUT, its ETag.
Async<std::string> DesktopVideoUploader::attemptPart(std::int64_t videoId, std::int64_t partNumber,
                                                     const std::shared_ptr<const std::string>& bytes,
                                                     const DesktopVideoUploadOptions& options) const {
    const std::int64_t n = partNumber;
    std::optional<OrderedJSON> answer =
        co_await sendJSON(videoPath(videoId, "/parts"),
                          OrderedJSON::Object{{"partNumbers", OrderedJSON::Array{OrderedJSON(n)}}}, options);
    const OrderedJSON& data = dataOf(answer, words);
    const OrderedJSON* listed = data.objectValue() ? data.objectValue()->value("parts") : nullptr;
    const OrderedJSON::Array* urls = listed ? listed->arrayValue() : nullptr;
    if (!urls || urls->empty()) {
        throw refusal(words, {.kind = K::partUnsigned, .count = n});
    }
    const OrderedJSON::Object* first = urls->front().objectValue();
    DesktopVideoStorageResponse stored =
        co_await api.put(first ? first->stringOrEmpty("url") : std::string(), bytes, std::nullopt);
    if (!isSuccess(stored.status)) {
        // A refused or failing store is taken for the network's fault, as its words always were.
        const bool network = stored.status == 403 || (stored.status >= 500 && stored.status <= 599);
        throw refusal(words, {.kind = K::partStatus, .count = n, .total = stored.status},
                      network ? C::network : C::other);
    }
    if (!stored.etag || stored.etag->empty()) {
        throw refusal(words, {.kind = K::partWithoutTag, .count = n});
    }
    co_return std::move(*stored.etag);
}

// The completion: every part of the plan, in part order; answers the video's identifier.
Async<std::int64_t> DesktopVideoUploader::complete(const Plan& plan, std::vector<CompletedPart> completed,
                                                   const DesktopVideoUploadOptions& options) const {
    std::stable_sort(completed.begin(), completed.end(), [](const CompletedPart& a, const CompletedPart& b) {
        return a.partNumber < b.partNumber;
    });
    if (static_cast<std::int64_t>(completed.size()) != plan.partCount) {
        throw refusal(words, {.kind = K::partsIncomplete,
                              .count = static_cast<std::int64_t>(completed.size()),
                              .total = plan.partCount});
    }
    OrderedJSON::Array list;
    for (const CompletedPart& part : completed) {
        list.push_back(OrderedJSON::Object{{"etag", part.etag}, {"partNumber", part.partNumber}});
    }
    std::optional<OrderedJSON> answer = co_await sendJSON(
        videoPath(plan.videoId, "/complete"), OrderedJSON::Object{{"parts", std::move(list)}}, options);
    const OrderedJSON& data = dataOf(answer, words);
    if (const OrderedJSON::Object* video = data.objectValue()) {
        if (std::optional<std::int64_t> id = wholeNumber(video->value("id"))) {
            co_return *id;
        }
    }
    co_return plan.videoId;
}

} // namespace korvane
