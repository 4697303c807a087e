#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"

#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

namespace korvane {

Async<std::optional<std::string>> PhotoCaptureTimes::read(std::vector<std::string> ids, Find find,
                                                          Progress progress) {
    const int total = int(ids.size());
    progress(0, total);
    std::vector<UploadIdentityInput> inputs;
    inputs.reserve(ids.size());
    // Each input's place among `ids`, in order: the answer comes back by the inputs' places.
    std::vector<std::size_t> asked;
    asked.reserve(ids.size());
    for (std::size_t at = 0; at < ids.size(); ++at) {
        if (auto* found = find(ids[at])) {
            inputs.push_back({found->name(), found->path()});
            asked.push_back(at);
        }
    }
    std::exception_ptr failure;
    UploadIdentityExtraction extraction;
    if (!extractor_) {
        failure = std::make_exception_ptr(UploadFailure("no capture-time reader"));
    } else {
        auto extracted = co_await attempt(extractor_->extract(std::move(inputs), concurrency_, progress));
        failure = extracted.error();
        if (extracted.ok())
            extraction = std::move(extracted).value();
    }
    if (failure) {
        for (const auto& id : ids)
            unread_.insert(id);
        co_return "Photo duplicate checking was unavailable; files will upload normally.";
    }
    std::vector<bool> unreadable(ids.size(), false);
    for (const std::size_t place : extraction.unreadable)
        if (place < asked.size())
            unreadable[asked[place]] = true;
    // The tasks are found again: the queue may have changed while the files were read.
    std::size_t next = 0; // the next input, walking `ids` in step with them
    for (std::size_t at = 0; at < ids.size(); ++at) {
        std::optional<std::string> captured;
        if (next < asked.size() && asked[next] == at) {
            if (next < extraction.capturedAt.size() && !extraction.capturedAt[next].empty())
                captured = std::move(extraction.capturedAt[next]);
            ++next;
        }
        if (auto* found = find(ids[at]))
            found->setCapturedAt(std::move(captured));
        if (unreadable[at])
            unread_.insert(ids[at]);
        else if (!unread_.empty())
            unread_.erase(ids[at]);
    }
    progress(total, total);
    if (!extraction.unreadable.empty())
        co_return "Some photo metadata could not be read; those files will upload normally.";
    co_return std::nullopt;
}

} // namespace korvane
