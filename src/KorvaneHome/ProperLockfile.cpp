#include "KorvaneHome/ProperLockfile.h"

#include "Concurrency/Clock.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/ThreadPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/POSIX.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::ProperLockfile {

namespace {

using Seconds = std::chrono::duration<double>;

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What a lock directory's status tells: which directory it is, and how fresh.
struct Probe {
    DirectoryIdentity identity;
    bool isDirectory = false;
    double modified = 0;
};

// Links are followed, as for every status read of a lock directory. Any failure counts as
// "not there".
std::optional<Probe> probe(const std::string& path) {
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_MTIME | STATX_BTIME, &stx) != 0) {
        return std::nullopt;
    }
    Probe result;
    result.identity.device = (static_cast<std::uint64_t>(stx.stx_dev_major) << 32) | stx.stx_dev_minor;
    result.identity.inode = stx.stx_ino;
    if (stx.stx_mask & STATX_BTIME) {
        result.identity.birthSeconds = stx.stx_btime.tv_sec;
        result.identity.birthNanoseconds = stx.stx_btime.tv_nsec;
    }
    result.isDirectory = S_ISDIR(stx.stx_mode);
    result.modified =
        static_cast<double>(stx.stx_mtime.tv_sec) + static_cast<double>(stx.stx_mtime.tv_nsec) / 1e9;
    return result;
}

bool isStale(const Probe& status, const Options& options) {
    return nowSeconds() - status.modified > options.stale.count();
}

// Creates the lock directory; nothing when it exists already. The identity is read right
// after the creation: nobody else can remove a directory that fresh (it is not stale).
std::optional<DirectoryIdentity> create(const std::string& lockPath) {
    if (::mkdir(lockPath.c_str(), 0777) != 0) {
        if (errno == EEXIST) {
            return std::nullopt;
        }
        throw POSIXFailure("mkdir", lockPath, errno);
    }
    if (auto status = probe(lockPath)) {
        return status->identity;
    }
    // Created and gone at once: someone removed it, so it is not ours to hold.
    return std::nullopt;
}

void removeIfIdentical(const std::string& path, const DirectoryIdentity& identity) {
    auto status = probe(path);
    if (status && status->isDirectory && status->identity == identity) {
        ::rmdir(path.c_str());
    }
}

// Taking over a stale lock directory without ever removing a lock that someone else has
// just created.
//
// Removing the stale directory and creating it again, as two steps, is not safe on its own:
// two contenders that both saw the same stale directory can interleave so that the second
// one removes the directory that the first one has just created, and then both hold the
// lock. Two guards prevent that:
//
// 1. Takeovers are serialised by a second lock directory, lockPath + ".takeover", held only
//    for the few calls below. A contender that finds it held gives up this attempt; one that
//    finds it stale (its creator died in the middle) removes it and gives up this attempt.
//    Holding it, the contender checks again that the lock directory is still the stale one
//    it saw (same identity, still stale).
// 2. The stale directory is not removed by name. It is first renamed to a sibling name of
//    its own, which moves exactly one inode away atomically; only if that inode is the stale
//    one (by device and inode) is it removed and the lock created afresh. If the rename
//    caught a different, live directory (its holder released the stale one and someone else
//    locked in between), it is put back without replacing anything.
//
// Other processes see only the lock directory itself: an empty directory at lockPath.
std::optional<DirectoryIdentity> takeOver(const std::string& lockPath, const DirectoryIdentity& stale,
                                          const Options& options) {
    const std::string guardPath = lockPath + ".takeover";
    const auto guard = create(guardPath);
    if (!guard) {
        if (auto status = probe(guardPath); status && isStale(*status, options)) {
            removeIfIdentical(guardPath, status->identity);
        }
        return std::nullopt;
    }

    std::optional<DirectoryIdentity> taken;
    try {
        auto current = probe(lockPath);
        if (!current) {
            // Released meanwhile: the lock is simply free.
            taken = create(lockPath);
        } else if (current->identity == stale && isStale(*current, options)) {
            const std::string aside =
                lockPath + "." + std::to_string(POSIX::processID()) + "." + Crypto::randomUUID() + ".stale";
            if (::rename(lockPath.c_str(), aside.c_str()) == 0) {
                auto moved = probe(aside);
                if (moved && moved->identity == stale) {
                    // Created while the stale inode still exists, so the new directory cannot
                    // reuse its inode number.
                    try {
                        taken = create(lockPath);
                    } catch (...) {
                        ::rmdir(aside.c_str());
                        throw;
                    }
                    ::rmdir(aside.c_str());
                } else if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, lockPath.c_str(),
                                       RENAME_NOREPLACE) != 0) {
                    // The lock was taken again in the instant it was away; the newer holder
                    // keeps it and the one set aside can no longer be refreshed or released
                    // by its holder (they check its identity), so it is only litter now.
                    ::rmdir(aside.c_str());
                }
            }
        }
    } catch (...) {
        removeIfIdentical(guardPath, *guard);
        throw;
    }
    removeIfIdentical(guardPath, *guard);
    return taken;
}

} // namespace

Options Options::default_() {
    return Options{8, 1.5, Seconds(0.02), Seconds(0.25), Seconds(30), std::nullopt};
}

Options Options::lease() {
    return Options{0, 1.5, Seconds(0.02), Seconds(0.25), Seconds(30), Seconds(10)};
}

Seconds Options::heartbeatInterval() const {
    if (update) {
        return *update;
    }
    return Seconds(std::max(stale.count() / 2, 1.0));
}

Seconds Options::retryDelay(int k) const {
    return Seconds(std::min(maxTimeout.count(), minTimeout.count() * std::pow(factor, k - 1)));
}

LockedError::LockedError(std::string path)
    : Error("Lock file is already being held: " + path)
    , path_(std::move(path)) {}

std::string lockDirectoryPath(const std::string& path) {
    return path + ".lock";
}

std::optional<DirectoryIdentity> acquire(const std::string& lockPath, const Options& options) {
    if (auto created = create(lockPath)) {
        return created;
    }
    auto status = probe(lockPath);
    if (!status || !isStale(*status, options)) {
        return std::nullopt;
    }
    return takeOver(lockPath, status->identity, options);
}

bool tryAcquire(const std::string& lockPath, const Options& options) {
    return acquire(lockPath, options).has_value();
}

Clock& Timing::clockOrDefault() const {
    return clock ? *clock : ContinuousClock::shared();
}

Executor& Timing::heartbeatExecutorOrDefault() const {
    return heartbeatExecutor ? *heartbeatExecutor : ThreadPool::shared();
}

namespace {

// Keeps the lock directory's modification time fresh, one interval after another, for as
// long as it is the directory this holder created. It holds nothing of the Lock, so that
// dropping the last reference to the Lock releases it.
// The first wait is measured from when the lock was taken, not from when this task first runs.
Async<void> heartbeat(std::string lockPath, DirectoryIdentity identity, Clock::Duration interval,
                      Clock& clock, Clock::Instant firstRefresh) {
    Clock::Instant deadline = firstRefresh;
    for (;;) {
        if (isCancelled()) {
            co_return;
        }
        SleepEnd end = SleepEnd::elapsed;
        try {
            // Not inside the condition: GCC 12 miscompiles a co_await there.
            end = co_await clock.sleepUntilReporting(deadline);
        } catch (...) {
            // A failed wait refreshes as an elapsed one would.
        }
        if (end == SleepEnd::cancelled) {
            co_return;
        }
        if (isCancelled()) {
            co_return;
        }
        auto status = probe(lockPath);
        if (status && status->identity == identity) {
            try {
                POSIX::setModificationTime(lockPath, std::chrono::system_clock::now());
            } catch (const POSIXFailure&) {
                // A missed refresh only brings staleness nearer; the next one may succeed.
            }
        }
        deadline = clock.now() + interval;
    }
}

Clock::Duration toClockDuration(std::chrono::duration<double> duration) {
    return std::chrono::duration_cast<Clock::Duration>(duration);
}

} // namespace

Lock::Lock(std::string lockPath, DirectoryIdentity identity)
    : lockPath_(std::move(lockPath))
    , identity_(identity) {}

Lock::Lock(std::string lockPath, DirectoryIdentity identity, std::chrono::duration<double> interval,
           const Timing& timing)
    : lockPath_(std::move(lockPath))
    , identity_(identity) {
    Clock& clock = timing.clockOrDefault();
    const auto step = toClockDuration(interval);
    heartbeat_ = spawn(timing.heartbeatExecutorOrDefault(),
                       [path = lockPath_, identity, step, &clock, first = clock.now() + step]() {
                           return heartbeat(path, identity, step, clock, first);
                       });
}

Lock::~Lock() {
    release();
}

void Lock::release() {
    {
        std::lock_guard guard(releasedMutex_);
        if (released_) {
            return;
        }
        released_ = true;
    }
    {
        std::lock_guard guard(heartbeatMutex_);
        if (heartbeat_) {
            heartbeat_->cancel();
            heartbeat_.reset();
        }
    }
    // A directory that is no longer ours belongs to whoever took it over; removing it would
    // hand the lock to a third party while its holder still works under it.
    removeIfIdentical(lockPath_, identity_);
}

bool Lock::isHeld() const {
    {
        std::lock_guard guard(releasedMutex_);
        if (released_) {
            return false;
        }
    }
    auto status = probe(lockPath_);
    return status && status->isDirectory && status->identity == identity_;
}

Async<std::shared_ptr<Lock>> lock(std::string path, Options options, Timing timing) {
    const std::string lockPath = lockDirectoryPath(path);
    auto identity = acquire(lockPath, options);
    for (int retry = 1; !identity; ++retry) {
        if (retry > options.retries) {
            throw LockedError(path);
        }
        // A cancelled wait throws CancellationError; nothing has been created by then.
        co_await timing.clockOrDefault().sleep(toClockDuration(options.retryDelay(retry)));
        identity = acquire(lockPath, options);
    }
    co_return std::make_shared<Lock>(lockPath, *identity, options.heartbeatInterval(), timing);
}

void createParentDirectory(const std::string& path) {
    POSIX::createDirectories(POSIX::deletingLastPathComponent(path), 0700);
}

} // namespace korvane::ProperLockfile
