#include "KorvaneApp/Uploads/ExifCaptureTimeExtractor.h"

#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageMetadata.h"
#include "KorvaneCore/photo/ExifCaptureFields.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace korvane {

namespace {

// Enough to keep a fast disk busy; more only queues on the pool and holds more files open.
constexpr int maximumReadsAtOnce = 64;
// Files one run reads before it hands them back: keeps progress flowing in a large folder.
constexpr std::size_t maximumReadsPerTrip = 256;

// A file read, by its place among the inputs: the place its answer is kept at.
struct Read {
    std::size_t at;
    ExifCaptureTimeExtractor::CaptureTime time;
};

} // namespace

ExifCaptureTimeExtractor::ExifCaptureTimeExtractor()
    : ExifCaptureTimeExtractor(&ExifCaptureTimeExtractor::captureTime, WorkerPool::shared(),
                               static_cast<int>(std::thread::hardware_concurrency())) {}

ExifCaptureTimeExtractor::ExifCaptureTimeExtractor(Reader reader, WorkerPool& pool, int processors)
    : reader_(std::move(reader))
    , pool_(&pool)
    , processors_(processors) {}

ExifCaptureTimeExtractor::CaptureTime ExifCaptureTimeExtractor::captureTime(const std::string& path) {
    auto texts = ImageMetadata::captureTexts(path);
    if (!texts) {
        return {std::nullopt, false};
    }
    ExifCaptureFields fields{std::move(texts->dateTimeOriginal), std::move(texts->subsecTimeOriginal),
                             std::move(texts->offsetTimeOriginal), std::move(texts->offsetTime)};
    return {fields.captureDate(true), true};
}

Async<UploadIdentityExtraction> ExifCaptureTimeExtractor::extract(std::vector<UploadIdentityInput> inputs,
                                                                  std::optional<int> concurrency,
                                                                  Progress progress) {
    UploadIdentityExtraction result;
    if (inputs.empty()) {
        co_return result;
    }
    const int width = std::clamp(concurrency.value_or(processors_), 1, maximumReadsAtOnce);
    const std::size_t total = inputs.size();
    // A trip to the pool and back per file cost more than reading the file's metadata: each run
    // takes the next files in input order, a few at a time, so a large folder goes in a few
    // thousand trips; a small one still keeps `width` reads going.
    const std::size_t perTrip =
        std::clamp<std::size_t>(total / (std::size_t(width) * 8), 1, maximumReadsPerTrip);
    // Owned by the runs too: a run still reading when the extraction is given up reads on safely.
    struct Work {
        std::vector<UploadIdentityInput> inputs;
        std::atomic<std::size_t> cursor{0};
    };
    auto work = std::make_shared<Work>();
    work->inputs = std::move(inputs);

    TaskGroup<std::vector<Read>> group;
    auto startRun = [&] {
        group.spawn([this, work, perTrip]() -> Async<std::vector<Read>> {
            co_return co_await pool_->run([this, work, perTrip] {
                std::vector<Read> reads;
                for (std::size_t taken = 0; taken < perTrip; ++taken) {
                    const std::size_t at = work->cursor.fetch_add(1);
                    if (at >= work->inputs.size()) {
                        break;
                    }
                    reads.push_back(Read{at, reader_(work->inputs[at].path)});
                }
                return reads;
            });
        });
    };
    for (int run = 0; run < width && std::size_t(run) < total; ++run) {
        startRun();
    }

    result.capturedAt.resize(total);
    int finished = 0;
    while (auto reads = co_await group.next()) {
        for (auto& read : *reads) {
            if (!read.time.readable) {
                result.failedClientKeys.push_back(read.at);
            }
            if (read.time.capturedAt) {
                result.capturedAt[read.at] = std::move(*read.time.capturedAt);
            }
            ++finished;
            if (progress) {
                progress(finished, int(total));
            }
        }
        if (work->cursor.load() < total) {
            startRun();
        }
    }
    co_return result;
}

} // namespace korvane
