#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/Task.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {
class Clock;
class Executor;
} // namespace korvane

// Lock directories shared between processes (this application and the command-line tool):
// the lock on a path P is the empty directory P + ".lock", held by whoever created it.
// The holder keeps its modification time fresh; one older than the stale limit is taken over.
namespace korvane::ProperLockfile {

struct Options {
    int retries = 0;
    double factor = 1;
    std::chrono::duration<double> minTimeout{0};
    std::chrono::duration<double> maxTimeout{0};
    std::chrono::duration<double> stale{0};
    std::optional<std::chrono::duration<double>> update;

    // Short read-modify-write cycles: 9 attempts within about 0.9 s, heartbeat every 15 s.
    static Options default_();
    // The long-held upload lease: one attempt, heartbeat every 10 s.
    static Options lease();

    // `update`, or half the stale limit but at least one second.
    std::chrono::duration<double> heartbeatInterval() const;
    // The wait before the k-th retry (k from 1).
    std::chrono::duration<double> retryDelay(int k) const;
};

class LockedError : public Error {
public:
    explicit LockedError(std::string path);
    // The path the caller asked to lock, not the lock directory.
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// Which directory a lock is. A lock directory removed and created again by someone else has
// the same path, and often the same inode number too (file systems reuse freed inodes at
// once), but not the same birth time.
struct DirectoryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t birthSeconds = 0; // 0 where the file system keeps no birth time
    std::uint32_t birthNanoseconds = 0;
    bool operator==(const DirectoryIdentity&) const = default;
};

// Where the waits between attempts and the heartbeat take their time from, and where the
// heartbeat runs: the continuous clock and the shared thread pool unless given.
struct Timing {
    Clock* clock = nullptr;
    Executor* heartbeatExecutor = nullptr;

    Clock& clockOrDefault() const;
    Executor& heartbeatExecutorOrDefault() const;
};

std::string lockDirectoryPath(const std::string& path);

// One attempt at the lock directory: true when taken (fresh or by taking over a stale one),
// false when someone else holds it. Throws POSIXFailure.
bool tryAcquire(const std::string& lockPath, const Options& options);
// As tryAcquire, giving the identity of the directory this caller created. A lock directory
// whose modification time lies in the future counts as abandoned once `clock` has seen it
// unchanged for longer than the stale limit (the continuous clock unless given).
std::optional<DirectoryIdentity> acquire(const std::string& lockPath, const Options& options);
std::optional<DirectoryIdentity> acquire(const std::string& lockPath, const Options& options, Clock& clock);

// One held lock. Released by release() or when the last reference goes away.
class Lock {
public:
    // Without a heartbeat: for a caller that keeps the directory fresh itself.
    Lock(std::string lockPath, DirectoryIdentity identity);
    // Starts the heartbeat: the first refresh comes one interval from now.
    Lock(std::string lockPath, DirectoryIdentity identity, std::chrono::duration<double> interval,
         const Timing& timing);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    const std::string& lockPath() const noexcept { return lockPath_; }
    const DirectoryIdentity& identity() const noexcept { return identity_; }

    // Stops the heartbeat and removes the lock directory if it is still ours; only the first
    // call has an effect.
    void release();
    // Not released, and the lock directory is still the one this holder created.
    bool isHeld() const;

private:
    std::string lockPath_;
    DirectoryIdentity identity_;
    mutable std::mutex releasedMutex_;
    bool released_ = false;
    // Never held together with releasedMutex_.
    std::mutex heartbeatMutex_;
    std::optional<Task<void>> heartbeat_;
};

// Takes the lock on `path` (the directory path + ".lock"), retrying as the options say.
// Throws LockedError when the attempts are used up, POSIXFailure, or CancellationError when
// the waiting task is cancelled.
Async<std::shared_ptr<Lock>> lock(std::string path, Options options, Timing timing = {});

// Creates the parent directory of `path` (0700), takes the lock, runs the body and releases
// the lock whether the body returned or failed.
void createParentDirectory(const std::string& path);
template <class F>
auto withLock(std::string path, Options options, F body, Timing timing = {}) -> Async<AsyncResultOf<F>> {
    createParentDirectory(path);
    auto held = co_await lock(path, options, timing);
    co_return co_await withCleanup(std::move(body), [&held] { held->release(); });
}

} // namespace korvane::ProperLockfile
