#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "KorvaneHome/upload/PortableUploadState.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// upload-state.json, the photo queue shared with the command-line tool, and the upload leases
// beside it. Every operation reads the file afresh under its lock directory, so what the other
// program wrote between two calls is seen by the next one. The one exception is a save that
// finds the file exactly as the last save of this store (or a copy of it) left it: it starts from
// what that save wrote instead of reading it back.
class UploadStateStore {
public:
    explicit UploadStateStore(std::string path, ProperLockfile::Timing timing = {})
        : path_(std::move(path))
        , timing_(timing)
        , lastSave_(makeLastSave()) {}

    const std::string& path() const noexcept { return path_; }

    // Throws UploadStateError, the lock's LockedError, or POSIXFailure when the folder cannot be
    // made.
    Async<PortableUploadState> read() const;
    // The file as it stands, without the lock: every write replaces it whole with a rename, so
    // this reads one whole state. For a start that finds the lock left by a process that died
    // while saving, which is only taken over once it is 30 s old. Throws UploadStateError.
    Async<PortableUploadState> readWithoutLock() const;
    // Reads, lets the body change the state (on the caller's executor; it may throw), checks the
    // result reads back, writes it and returns what was written. On any failure the file is left
    // as it was.
    Async<PortableUploadState> update(std::function<void(PortableUploadState&)> body) const;
    // The tasks a save writes before those of the state read.
    using Leading = std::function<std::span<const StoredUploadTask>(PortableUploadState&)>;
    // Reads, lets the body change the state (on the caller's executor; it may throw) and writes
    // the tasks it answers before the state's own: on the caller's executor, right after the
    // body, task by task into the file's temporary sibling, which a worker then renames over the
    // file. A large queue the caller holds is thus neither copied nor held whole as text; the
    // tasks need only stay as they are until the body's step ends. On any failure the file is
    // left as it was.
    //
    // `discards`, when given, answers for a task id whether the body removes that stored task
    // (the caller's own, which it writes again as the leading ones). When the file is still the
    // one the last such save wrote (its inode, size and change time) and the body would discard
    // every task that save led with, the body gets the rest of what was written without the file
    // being read and parsed again: a running batch of many photos is saved every few seconds.
    // Such a save also copies the text of every task unchanged since the last one (by its
    // revision) from what that save wrote, rather than writing it again.
    using Discards = std::function<bool(std::string_view id)>;
    Async<void> save(Leading body, Discards discards = {}) const;
    // Merges another program's queue into the file, once per source.
    Async<PortableUploadState> importLegacy(std::string source, std::vector<StoredUploadTask> tasks,
                                            std::optional<std::string> currentBatchId, bool paused,
                                            std::vector<KnownHost> knownHosts) const;

    // What one lease is for: "upload:" + account id + ":" + upload endpoint.
    static std::string uploadScope(std::string_view accountId, std::string_view endpoint);
    // Beside the state file: its name, ".", the scope in unpadded base64url (at most 96
    // characters) and ".lease". Both programs derive it alike.
    std::string leasePath(std::string_view scope) const;
    // Takes the lease in one attempt; a fresh lease of another process fails at once with
    // UploadStateError "Another upload process holds the <scope> lease". The holder keeps it
    // fresh until it releases it.
    Async<std::shared_ptr<ProperLockfile::Lock>> acquireLease(std::string scope) const;

    // What the last save with `discards` wrote, shared by the copies of a store.
    struct LastSave;
    static std::shared_ptr<LastSave> makeLastSave();

private:
    Async<PortableUploadState> underLock(std::function<Async<PortableUploadState>()> work) const;

    std::string path_;
    ProperLockfile::Timing timing_;
    std::shared_ptr<LastSave> lastSave_;
};

} // namespace korvane
