#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/OnThreads.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

#include <algorithm>

namespace korvane {

namespace {

// Adds of fewer photos than this copy and set their tasks' fields on the caller's thread alone.
constexpr std::size_t tasksPerThread = 8192;
constexpr std::size_t mostThreads = 4;

} // namespace

Async<std::optional<std::string>> PhotoCaptureTimes::read(std::vector<std::string> ids, Find find,
                                                          Progress progress) {
    const int total = int(ids.size());
    progress(0, total);
    // Each input's place among `ids`, in order: the answer comes back by the inputs' places.
    std::vector<std::size_t> asked;
    std::vector<const StoredUploadTask*> tasks;
    asked.reserve(ids.size());
    tasks.reserve(ids.size());
    for (std::size_t at = 0; at < ids.size(); ++at) {
        if (auto* found = find(ids[at])) {
            tasks.push_back(found);
            asked.push_back(at);
        }
    }
    // The names and paths are copied out for the readers, stretch by stretch side by side in a
    // large add: the queue goes on changing while the files are read.
    std::vector<UploadIdentityInput> inputs(tasks.size());
    onStretches(tasks.size(), stretchCount(tasks.size(), tasksPerThread, mostThreads),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i)
                        inputs[i] = {tasks[i]->name(), tasks[i]->path()};
                });
    tasks = {};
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
    // The tasks are found again: the queue may have changed while the files were read. Each
    // task takes its time on a thread of the stretch it lies in; nothing else reads the queue
    // meanwhile.
    std::vector<StoredUploadTask*> found(ids.size());
    for (std::size_t at = 0; at < ids.size(); ++at)
        found[at] = find(ids[at]);
    std::vector<std::size_t> answerOf(ids.size(), asked.size()); // the input asked for each id
    for (std::size_t next = 0; next < asked.size(); ++next)
        answerOf[asked[next]] = next;
    // An id given twice finds one task twice: then one thread sets them all, in order.
    std::size_t parts = stretchCount(ids.size(), tasksPerThread, mostThreads);
    if (parts > 1) {
        std::vector<StoredUploadTask*> distinct(found);
        std::sort(distinct.begin(), distinct.end());
        if (std::adjacent_find(distinct.begin(), distinct.end(),
                               [](auto* a, auto* b) { return a && a == b; }) != distinct.end())
            parts = 1;
    }
    onStretches(ids.size(), parts, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t at = begin; at < end; ++at) {
            if (!found[at])
                continue;
            const std::size_t next = answerOf[at];
            if (next < extraction.capturedAt.size() && !extraction.capturedAt[next].empty())
                found[at]->setCapturedAt(std::move(extraction.capturedAt[next]));
            else
                found[at]->setCapturedAt(std::nullopt);
        }
    });
    for (std::size_t at = 0; at < ids.size(); ++at) {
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
