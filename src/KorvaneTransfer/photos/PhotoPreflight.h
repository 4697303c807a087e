#pragma once

#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/dependencies/UploadPreflight.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// What the service's answer before a batch goes means for the batch's tasks.
class PhotoPreflight {
public:
    using Find = std::function<StoredUploadTask*(const std::string&)>;
    using Batch = std::vector<std::reference_wrapper<const StoredUploadTask>>;

    // What the service is asked before the batch goes: of each of its tasks still to be sent, its
    // name and capture time, and the ids asked about, kept for the answer.
    struct Question {
        std::vector<std::string> ids;
        std::vector<UploadPreflightCandidate> candidates;
    };
    static Question question(const Batch& batch);
    // Refuses an answer for an account other than the one asked about: nothing in it is this
    // account's. `words` words the refusal.
    static void requireAccount(const UploadPreflightResult& answer, const std::string& accountId,
                               const UploadWording& words);
    // Skips each task of `ids` still queued that the service already holds (the same file and
    // capture time, or a file of the same name) and answers the first kind as they are now, to be
    // recorded as delivered: they carry the service's acknowledgement and the image id it named.
    // `now` is their finish, `words` words why they were skipped.
    static std::vector<StoredUploadTask> skipHeld(const UploadPreflightResult& answer,
                                                  const std::vector<std::string>& ids, const Find& find,
                                                  const std::string& now, const UploadWording& words);
    // Why the batch cannot go: the files still to be sent need more than the storage left. The
    // entries set aside for replacement are not counted (their files are in the batch again).
    // Worded by `words`.
    static std::optional<std::string> storageNote(const UploadPreflightResult& answer, const Batch& batch,
                                                  const std::set<std::string>& setAside,
                                                  const UploadWording& words);
};

} // namespace korvane
