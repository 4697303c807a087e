#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "KorvaneTransfer/dependencies/UploadAccount.h"
#include "KorvaneTransfer/dependencies/UploadConfirmCandidate.h"
#include "KorvaneTransfer/persistence/JSONFileWriter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Per account, the photos whose bytes reached the server but that the service has not confirmed
// yet, kept across launches in one small file. It knows nothing of uploads: the photo upload
// says what to mark and unmark. Any thread may call any operation.
class UnconfirmedPhotosStore final {
public:
    using Confirm = std::function<Async<std::map<std::string, std::int64_t>>(
        UploadAccount, std::vector<UploadConfirmCandidate>)>;

    // Without a path the store lives in memory only. The clock and executor drive the debounced
    // writer and must outlive the store.
    UnconfirmedPhotosStore(std::optional<std::string> path, Clock::Duration debounce,
                           JSONFileWriter::ErrorHandler onError, Clock& clock, Executor& executor);
    ~UnconfirmedPhotosStore();
    UnconfirmedPhotosStore(const UnconfirmedPhotosStore&) = delete;
    UnconfirmedPhotosStore& operator=(const UnconfirmedPhotosStore&) = delete;

    // Replaces the state with the file's; an unusable file reads as empty, silently.
    void load();
    bool isUnconfirmed(const std::optional<std::string>& accountId, const std::string& id) const;
    std::set<std::string> ids(const std::optional<std::string>& accountId) const;
    // Each pair is (photo id, marked), applied in order.
    void update(const std::string& accountId, const std::vector<std::pair<std::string, bool>>& changes);
    // Keeps only the account's ids that are in the set.
    void retain(const std::string& accountId, const std::set<std::string>& ids);
    // The confirm operation, marking what the service did not confirm and unmarking what it did;
    // a failed confirmation changes nothing. The store must outlive the operation.
    Confirm tracking(Confirm confirm);
    Async<void> flush();
    // Writes what is unsaved at once; afterwards changes stay in memory.
    void close();

private:
    struct Marks {
        std::vector<std::string> order;
        std::set<std::string> members;
    };
    struct State {
        std::vector<std::string> order;
        std::map<std::string, Marks> accounts;

        void setMarks(Marks marks, const std::string& accountId);
    };

    static Marks marksOf(const std::vector<std::string>& ids);
    static State read(const std::string& path);
    // With the lock held, right after a change.
    void save();

    std::shared_ptr<JSONFileWriter> writer_;
    mutable std::mutex lock_;
    State state_;
};

} // namespace korvane
