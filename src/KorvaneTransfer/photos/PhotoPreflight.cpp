/*
 * Builds the question put to the service from a batch's ready tasks, then applies the answer to
 * the queue. The ids gathered by `question` come back through `skipHeld`, which finds each task
 * afresh through `find` and changes it in place. Neither `skipHeld` nor `storageNote` looks at the
 * answer's account, so `requireAccount` has to pass first. Nothing is kept between the calls.
 */
#include "KorvaneTransfer/photos/PhotoPreflight.h"

#include "Concurrency/OnThreads.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace korvane {

namespace {

// Fewer tasks than this are asked about on the caller's thread alone.
constexpr std::size_t tasksPerThread = 8192;
constexpr std::size_t mostThreads = 8;

} // namespace

PhotoPreflight::Question PhotoPreflight::question(const Batch& batch) {
    // Read off the batch's tasks themselves: a large batch's ids gathered first were then each
    // looked up again in the queue for its name and capture time. Their texts, four copies a
    // photo, are copied in stretches side by side: one after another, 100,000 photos held the
    // strand for 24 ms.
    std::vector<const StoredUploadTask*> ready;
    // These pointers lead into the batch's own tasks, which must stay where they are until the
    // stretches below have ended.
    ready.reserve(batch.size());
    for (const StoredUploadTask& task : batch) {
        if (task.status() == UploadItemStatus::ready) {
            ready.push_back(&task);
        }
    }
    Question out;
    // Both lists get their full size before the threads start: each stretch then writes only its
    // own slots, without a lock or a reallocation, and `ids[at]` and `candidates[at]` speak of the
    // same task, in batch order.
    out.ids.resize(ready.size());
    out.candidates.resize(ready.size());
    onStretches(ready.size(), stretchCount(ready.size(), tasksPerThread, mostThreads),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                    for (std::size_t at = begin; at < end; ++at) {
                        const StoredUploadTask& task = *ready[at];
                        out.ids[at] = task.id();
                        out.candidates[at] = {task.id(), task.name(), task.capturedAt()};
                    }
                });
    return out;
}

void PhotoPreflight::requireAccount(const UploadPreflightResult& answer, const std::string& accountId,
                                    const UploadWording& words) {
    if (answer.accountId != accountId) {
        throw UploadFailure(words(UploadNote{.kind = UploadNoteKind::preflightWrongAccount}),
                            UploadFailureCause::other);
    }
}

std::vector<StoredUploadTask> PhotoPreflight::skipHeld(const UploadPreflightResult& answer,
                                                       const std::vector<std::string>& ids, const Find& find,
                                                       const std::string& now, const UploadWording& words) {
    std::vector<StoredUploadTask> held;
    // Most answers hold nothing: a large batch's tasks are then not looked up one by one.
    if (answer.existingCandidateIds.empty() && answer.existingFilenames.empty()) {
        return held;
    }
    const std::unordered_set<std::string> existingIds(answer.existingCandidateIds.begin(),
                                                      answer.existingCandidateIds.end());
    const std::unordered_set<std::string> existingNames(answer.existingFilenames.begin(),
                                                        answer.existingFilenames.end());
    for (const auto& id : ids) {
        // The queue may have let go of a task since the question was built; its id is passed over.
        auto* found = find(id);
        if (!found) {
            continue;
        }
        // The id is tested before the name, so a task matched by both counts as held by id and is
        // among those returned.
        if (existingIds.contains(id)) {
            found->setStatus(UploadItemStatus::skipped);
            found->setError(words(UploadNote{.kind = UploadNoteKind::photoInLibrary}));
            found->setFinishedAt(now);
            // Without an image id in the answer, the task keeps whatever it had.
            if (auto image = answer.existingImageIds.find(id); image != answer.existingImageIds.end()) {
                found->setImageId(image->second);
            }
            found->setAck(UploadAcknowledgement::server);
            // Copied after the setters, so that the copy carries the new status, finish,
            // acknowledgement and image id.
            held.push_back(*found);
        } else if (existingNames.contains(found->name())) {
            // A shared name does not prove the same photo: the task is skipped, but gets no
            // acknowledgement and is left out of `held`.
            found->setStatus(UploadItemStatus::skipped);
            found->setError(words(UploadNote{.kind = UploadNoteKind::fileInLibrary}));
            found->setFinishedAt(now);
        }
    }
    return held;
}

std::optional<std::string> PhotoPreflight::storageNote(const UploadPreflightResult& answer,
                                                       const Batch& batch,
                                                       const std::set<std::string>& setAside,
                                                       const UploadWording& words) {
    std::int64_t needed = 0;
    for (const StoredUploadTask& task : batch) {
        if (spaceNeedingStatuses().contains(task.status()) &&
            (setAside.empty() || !setAside.contains(task.id()))) {
            needed += std::int64_t(task.size());
        }
    }
    // Use above the quota counts as nothing left: a quota of 100 with 120 used gives 0, not -20.
    const std::int64_t available =
        std::max<std::int64_t>(0, answer.storageQuotaBytes - answer.storageUsedBytes);
    // An exact fit passes: 50 needed with 50 left gives no note, and a batch needing 0 passes even
    // with a full storage.
    if (available < needed) {
        return words(UploadNote{.kind = UploadNoteKind::batchStorage, .count = needed, .total = available});
    }
    return std::nullopt;
}

} // namespace korvane
