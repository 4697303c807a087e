#pragma once

#include "KorvaneTransfer/dependencies/UploadIdentityExtractor.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

class WorkerPool;

// The photo upload manager's capture times, read from each photo's EXIF metadata on the worker
// pool, several files at a time.
class ExifCaptureTimeExtractor final : public UploadIdentityExtractor {
public:
    struct CaptureTime {
        std::optional<std::string> capturedAt; // the canonical capture text
        bool readable = false;                 // the file opened as an image and its metadata read
    };
    using Reader = std::function<CaptureTime(const std::string& path)>;

    // The defaults read real files on the shared pool, as many at once as the computer has
    // processors; tests give a reader of their own, a pool and a processor count.
    ExifCaptureTimeExtractor();
    ExifCaptureTimeExtractor(Reader reader, WorkerPool& pool, int processors);

    // With no concurrency given, one file per processor; always between 1 and 64 at a time, each
    // run on the pool reading a stretch of files before it hands them back. The reads start in
    // input order; progress is called once per finished file, from the caller's task, and
    // unreadable files are listed in the order they finished. The answer holds a capture text,
    // perhaps empty, for every input.
    Async<UploadIdentityExtraction> extract(std::vector<UploadIdentityInput> inputs,
                                            std::optional<int> concurrency, Progress progress) override;

    // One file's capture time, with sub-seconds. Blocks.
    static CaptureTime captureTime(const std::string& path);

private:
    Reader reader_;
    WorkerPool* pool_;
    int processors_;
};

} // namespace korvane
