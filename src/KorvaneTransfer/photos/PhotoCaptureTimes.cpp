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
    for (const auto& id : ids)
        if (auto* found = find(id))
            inputs.push_back({id, found->name(), found->path()});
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
    const std::unordered_set<std::string> failedKeys(extraction.failedClientKeys.begin(),
                                                     extraction.failedClientKeys.end());
    for (const auto& id : ids) {
        if (auto* found = find(id)) {
            auto captured = extraction.capturedAt.find(id);
            if (captured != extraction.capturedAt.end() && !captured->second.empty())
                found->setCapturedAt(captured->second);
            else
                found->setCapturedAt(std::nullopt);
        }
        if (failedKeys.contains(id))
            unread_.insert(id);
        else
            unread_.erase(id);
    }
    progress(total, total);
    if (!extraction.failedClientKeys.empty())
        co_return "Some photo metadata could not be read; those files will upload normally.";
    co_return std::nullopt;
}

} // namespace korvane
