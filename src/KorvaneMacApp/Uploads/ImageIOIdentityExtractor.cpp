/*
 * Reads the capture times of many files on a worker pool, with a bounded number of reads in
 * flight. Each task returns its client key with the time, and the extracting coroutine alone
 * gathers the results, so the result needs no lock. Results arrive in the order reads finish, not
 * in input order.
 */
#include "KorvaneMacApp/Uploads/ImageIOIdentityExtractor.h"

#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageMetadata.h"
#include "KorvaneCore/photo/ExifCaptureFields.h"

#include <algorithm>
#include <thread>

namespace korvane {

namespace {

// Enough to keep a fast disk busy; more only queues on the pool and holds more files open.
constexpr int maximumReadsAtOnce = 64;

struct Read {
    std::string clientKey;
    ImageIOIdentityExtractor::CaptureTime time;
};

} // namespace

ImageIOIdentityExtractor::ImageIOIdentityExtractor()
    : ImageIOIdentityExtractor(&ImageIOIdentityExtractor::captureTime, WorkerPool::shared(),
                               static_cast<int>(std::thread::hardware_concurrency())) {}

ImageIOIdentityExtractor::ImageIOIdentityExtractor(Reader reader, WorkerPool& pool, int processors)
    : reader_(std::move(reader))
    , pool_(&pool)
    , processors_(processors) {}

// No texts at all marks the file unreadable. A file that was read but yields no date stays
// readable, so it ends up neither among the dates nor among the failures.
ImageIOIdentityExtractor::CaptureTime ImageIOIdentityExtractor::captureTime(const std::string& path) {
    auto texts = ImageMetadata::captureTexts(path);
    if (!texts)
        return {std::nullopt, false};
    ExifCaptureFields fields{texts->dateTimeOriginal, texts->subsecTimeOriginal, texts->offsetTimeOriginal,
                             texts->offsetTime};
    return {fields.captureDate(true), true};
}

Async<UploadIdentityExtraction> ImageIOIdentityExtractor::extract(std::vector<UploadIdentityInput> inputs,
                                                                  std::optional<int> concurrency,
                                                                  Progress progress) {
    UploadIdentityExtraction result;
    if (inputs.empty())
        co_return result;
    // hardware_concurrency may return 0, which the clamp lifts to 1; without that no read would
    // start. A request for 200 becomes 64.
    const int width = std::clamp(concurrency.value_or(processors_), 1, maximumReadsAtOnce);
    const int total = static_cast<int>(inputs.size());

    TaskGroup<Read> group;
    std::size_t started = 0;
    auto startNext = [&] {
        const UploadIdentityInput& input = inputs[started++];
        group.spawn([this, key = input.clientKey, path = input.path]() -> Async<Read> {
            auto time = co_await pool_->run([this, &path] { return reader_(path); });
            co_return Read{key, std::move(time)};
        });
    };
    // Only the first batch starts here; afterwards each finished read starts one more. With 10
    // inputs and a width of 4, four start now and the other six follow one by one.
    while (started < inputs.size() && started < static_cast<std::size_t>(width))
        startNext();

    int finished = 0;
    while (auto read = co_await group.next()) {
        if (read->time.capturedAt)
            result.capturedAt[read->clientKey] = std::move(*read->time.capturedAt);
        if (!read->time.readable)
            result.failedClientKeys.push_back(read->clientKey);
        ++finished;
        // Failed reads count as finished too, so the last call reports the total.
        if (progress)
            progress(finished, total);
        if (started < inputs.size())
            startNext();
    }
    co_return result;
}

} // namespace korvane
