#include "KorvaneHome/files/ProperLockfile.h"

#include "Concurrency/Clock.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/ThreadPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

enum class Links { follow, keep };

// Any failure counts as "not there".
std::optional<Probe> probe(const std::string& path, Links links = Links::follow) {
    struct statx stx {};
    const int flags = links == Links::keep ? AT_SYMLINK_NOFOLLOW : 0;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_TYPE | STATX_INO | STATX_MTIME | STATX_BTIME, &stx) !=
        0) {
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

// A lock directory's modification time in the future (it was refreshed while the clock was
// ahead and the clock has been set back since) says nothing about its age, but a live holder
// keeps changing it: its next refresh comes within half the stale limit. So such a lock counts
// as abandoned once it has been seen unchanged for longer than the stale limit on the
// continuous clock, which no setting of the wall clock moves. The first sighting of each lock
// directory is kept here, for the process's life, until the lock is taken or changes.
class FutureSightings {
public:
    // The time since this exact state of the lock directory was first seen.
    Clock::Duration unchangedFor(const std::string& lockPath, const Probe& status, Clock& clock) {
        std::lock_guard guard(mutex_);
        const Clock::Instant now = clock.now();
        for (Sighting& sighting : sightings_) {
            if (sighting.lockPath != lockPath) {
                continue;
            }
            if (sighting.identity != status.identity || sighting.modified != status.modified ||
                sighting.clock != &clock) {
                sighting = Sighting{lockPath, status.identity, status.modified, &clock, now};
            }
            return now - sighting.firstSeen;
        }
        sightings_.push_back(Sighting{lockPath, status.identity, status.modified, &clock, now});
        return Clock::Duration::zero();
    }

    void forget(const std::string& lockPath) {
        std::lock_guard guard(mutex_);
        std::erase_if(sightings_, [&](const Sighting& sighting) { return sighting.lockPath == lockPath; });
    }

    static FutureSightings& shared() {
        static FutureSightings sightings;
        return sightings;
    }

private:
    struct Sighting {
        std::string lockPath;
        DirectoryIdentity identity;
        double modified;
        Clock* clock;
        Clock::Instant firstSeen;
    };
    std::mutex mutex_;
    std::vector<Sighting> sightings_;
};

bool isAbandoned(const std::string& lockPath, const Probe& status, const Options& options, Clock& clock) {
    const double age = nowSeconds() - status.modified;
    if (age >= 0) {
        FutureSightings::shared().forget(lockPath);
        return age > options.stale.count();
    }
    return std::chrono::duration<double>(FutureSightings::shared().unchangedFor(lockPath, status, clock)) >
           options.stale;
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

// The guard that serialises takeovers of one lock among contenders: the file
// lockPath + ".takeover", held by an exclusive flock on it. The kernel lets go of that hold
// when its holder's process ends, however it ends, so a guard left behind by a crash is
// simply taken by the next contender; nothing about it is judged by its age.
//
// Every contender opens the same file: the holder removes it when it is done (while still
// holding it), so a contender that got its hold on a file no longer at the path holds
// nothing and gives up this attempt, as it would had the file been held.
class TakeoverGuard {
public:
    explicit TakeoverGuard(std::string path)
        : path_(std::move(path)) {}
    TakeoverGuard(const TakeoverGuard&) = delete;
    TakeoverGuard& operator=(const TakeoverGuard&) = delete;
    ~TakeoverGuard();

    // True when held; false when another contender holds it. What else is found at the path
    // (an earlier build's guard directory, a link, a FIFO) holds no takeover: it is cleared
    // and the guard taken within the same attempt.
    bool tryHold();

private:
    enum class Outcome { held, busy, foreign };
    Outcome open();

    std::string path_;
    int descriptor_ = -1;
};

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileIdentity{st.st_dev, st.st_ino};
}

TakeoverGuard::Outcome TakeoverGuard::open() {
    // Never through a link, and without waiting on whatever special file may be there.
    POSIX::Descriptor file(
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        // A link (ELOOP), a directory (EISDIR) or a socket (ENXIO).
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO) {
            return Outcome::foreign;
        }
        throw POSIXFailure("open", path_, errno);
    }
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) {
        throw POSIXFailure("fstat", path_, errno);
    }
    if (!S_ISREG(opened.st_mode)) {
        return Outcome::foreign;
    }
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return Outcome::busy;
        }
        throw POSIXFailure("flock", path_, errno);
    }
    if (identityAt(path_) != FileIdentity{opened.st_dev, opened.st_ino}) {
        return Outcome::busy;
    }
    // Whatever the umask, a guard left behind must stay one the next contender can open.
    (void)::fchmod(file.get(), 0600);
    descriptor_ = file.release();
    return Outcome::held;
}

// Clears what is at the guard's path when it is not a regular file, holding an flock on the
// folder meanwhile. Contenders never turn such a thing into a guard themselves (they only
// create the file where nothing is), and only the holder removes a guard, so under that lock
// what was looked at is what gets removed, never a guard that another contender has just
// made in its place. False when another contender is clearing it.
bool clearForeignGuard(const std::string& path) {
    std::string folder = POSIX::deletingLastPathComponent(path);
    if (folder.empty()) {
        folder = ".";
    }
    POSIX::Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) {
        throw POSIXFailure("open", folder, errno);
    }
    if (::flock(directory.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return false;
        }
        throw POSIXFailure("flock", folder, errno);
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        throw POSIXFailure("stat", path, errno);
    }
    if (S_ISREG(st.st_mode)) {
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        // A link is removed, never what it points to.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            throw POSIXFailure("unlink", path, errno);
        }
        return true;
    }
    if (::rmdir(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) {
        return true;
    }
    if (errno != ENOTEMPTY && errno != EEXIST) {
        throw POSIXFailure("rmdir", path, errno);
    }
    // Not ours to empty: moved aside whole, so that only the name is freed.
    const std::string aside =
        path + "." + std::to_string(POSIX::processID()) + "." + Crypto::randomUUID() + ".stale";
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        throw POSIXFailure("rename", path, errno);
    }
    return true;
}

bool TakeoverGuard::tryHold() {
    for (int pass = 0; pass < 2; ++pass) {
        switch (open()) {
        case Outcome::held:
            return true;
        case Outcome::busy:
            return false;
        case Outcome::foreign:
            if (!clearForeignGuard(path_)) {
                return false;
            }
            break;
        }
    }
    // Something new was put there while it was being cleared.
    return false;
}

TakeoverGuard::~TakeoverGuard() {
    if (descriptor_ < 0) {
        return;
    }
    struct stat held {};
    if (::fstat(descriptor_, &held) == 0 && identityAt(path_) == FileIdentity{held.st_dev, held.st_ino}) {
        ::unlink(path_.c_str());
    }
    ::close(descriptor_);
}

// Taking over a stale lock directory without ever removing a lock that someone else has
// just created.
//
// Removing the stale directory and creating it again, as two steps, is not safe on its own:
// two contenders that both saw the same stale directory can interleave so that the second
// one removes the directory that the first one has just created, and then both hold the
// lock. Two guards prevent that:
//
// 1. Takeovers are serialised by the takeover guard above, held only for the few calls
//    below. A contender that finds it held gives up this attempt. Holding it, the contender
//    checks again that the lock path is still exactly what it judged abandoned (same
//    identity, same modification time).
// 2. The stale directory is not removed by name. It is first renamed to a sibling name of
//    its own, which moves exactly one inode away atomically; only if that inode is the stale
//    one (by device and inode) is it removed and the lock created afresh. If the rename
//    caught a different, live directory (its holder released the stale one and someone else
//    locked in between), it is put back without replacing anything.
//
// What is not a directory (a file, or a link, dangling or not) was never made by a holder,
// who only ever creates a directory: it is removed by name, which can never remove a
// directory that a contender has put there meanwhile.
//
// Other processes see only the lock directory itself: an empty directory at lockPath.
std::optional<DirectoryIdentity> takeOver(const std::string& lockPath, const Probe& seen) {
    TakeoverGuard guard(lockPath + ".takeover");
    if (!guard.tryHold()) {
        return std::nullopt;
    }

    auto current = probe(lockPath, Links::keep);
    if (!current) {
        // Released meanwhile: the lock is simply free.
        return create(lockPath);
    }
    if (current->identity != seen.identity || current->modified != seen.modified ||
        current->isDirectory != seen.isDirectory) {
        return std::nullopt;
    }
    FutureSightings::shared().forget(lockPath);
    if (!current->isDirectory) {
        if (::unlink(lockPath.c_str()) != 0 && errno != ENOENT) {
            return std::nullopt;
        }
        return create(lockPath);
    }
    const std::string aside =
        lockPath + "." + std::to_string(POSIX::processID()) + "." + Crypto::randomUUID() + ".stale";
    if (::rename(lockPath.c_str(), aside.c_str()) != 0) {
        return std::nullopt;
    }
    std::optional<DirectoryIdentity> taken;
    auto moved = probe(aside, Links::keep);
    if (moved && moved->identity == seen.identity) {
        // Created while the stale inode still exists, so the new directory cannot reuse its
        // inode number.
        try {
            taken = create(lockPath);
        } catch (...) {
            // The directory set aside goes whatever went wrong; the failure goes on.
            ::rmdir(aside.c_str());
            throw;
        }
        ::rmdir(aside.c_str());
    } else if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, lockPath.c_str(), RENAME_NOREPLACE) != 0) {
        // The lock was taken again in the instant it was away; the newer holder keeps it and
        // the one set aside can no longer be refreshed or released by its holder (they check
        // its identity), so it is only litter now.
        if (moved && !moved->isDirectory) {
            ::unlink(aside.c_str());
        } else {
            ::rmdir(aside.c_str());
        }
    }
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

std::optional<DirectoryIdentity> acquire(const std::string& lockPath, const Options& options, Clock& clock) {
    if (auto created = create(lockPath)) {
        return created;
    }
    // Not through a link: a lock is only ever a directory of its own, so whatever else is at
    // the path (a file, a link, dangling or not) holds nothing and is taken over at once.
    auto status = probe(lockPath, Links::keep);
    if (!status) {
        return std::nullopt;
    }
    if (status->isDirectory && !isAbandoned(lockPath, *status, options, clock)) {
        return std::nullopt;
    }
    return takeOver(lockPath, *status);
}

std::optional<DirectoryIdentity> acquire(const std::string& lockPath, const Options& options) {
    return acquire(lockPath, options, ContinuousClock::shared());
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
            // A failed wait refreshes as an elapsed one would; a cancellation ends the heartbeat
            // just below, as a wait cut short does.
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
    auto identity = acquire(lockPath, options, timing.clockOrDefault());
    for (int retry = 1; !identity; ++retry) {
        if (retry > options.retries) {
            throw LockedError(path);
        }
        // A cancelled wait throws CancellationError; nothing has been created by then.
        co_await timing.clockOrDefault().sleep(toClockDuration(options.retryDelay(retry)));
        identity = acquire(lockPath, options, timing.clockOrDefault());
    }
    co_return std::make_shared<Lock>(lockPath, *identity, options.heartbeatInterval(), timing);
}

void createParentDirectory(const std::string& path) {
    POSIX::createDirectories(POSIX::deletingLastPathComponent(path), 0700);
}

} // namespace korvane::ProperLockfile
