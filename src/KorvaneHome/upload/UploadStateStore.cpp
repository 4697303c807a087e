#include "KorvaneHome/upload/UploadStateStore.h"

#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadStateError.h"

#include <algorithm>
#include <mutex>

namespace korvane {

namespace {

// The ids of the tasks a save led with, one after another in one text: a queue of thousands is
// saved every few seconds, and a text of its own for each id was an allocation each time.
struct LeadingIDs {
    std::string text;
    std::vector<std::uint32_t> ends;

    void add(std::string_view id) {
        text += id;
        ends.push_back(std::uint32_t(text.size()));
    }
    template <class F> bool all(F&& holds) const {
        std::uint32_t start = 0;
        for (const std::uint32_t end : ends) {
            if (!holds(std::string_view(text).substr(start, end - start))) {
                return false;
            }
            start = end;
        }
        return true;
    }
};

} // namespace

struct UploadStateStore::LastSave {
    std::mutex mutex;
    // The file as the save left it, and what it wrote besides its leading tasks.
    std::optional<POSIX::FileStatus> file;
    PortableUploadState rest;
    LeadingIDs leadingIDs;
    // The tasks' texts as the last save wrote them, for the next one to copy those unchanged
    // since. Written through by one save at a time, on its caller's strand; copies of a store may
    // save from strands of their own.
    std::mutex textsMutex;
    StoredTaskTexts texts;

    bool stillOnDisk(const std::string& path) {
        std::optional<POSIX::FileStatus> now;
        try {
            now = POSIX::fileStatus(path, true);
        } catch (const std::exception&) {
            // Gone or out of reach: the read that follows tells which.
        }
        std::lock_guard lock(mutex);
        return file && now && *now == *file;
    }
    // The rest of what the save wrote, when the body would discard every task it led with.
    std::optional<PortableUploadState> restWithout(const UploadStateStore::Discards& discards) {
        std::lock_guard lock(mutex);
        if (!file || !leadingIDs.all([&](std::string_view id) { return discards(id); })) {
            return std::nullopt;
        }
        return rest;
    }
    void forget() {
        std::lock_guard lock(mutex);
        file.reset();
        rest = PortableUploadState();
        leadingIDs = LeadingIDs();
    }
    void remember(POSIX::FileStatus written, PortableUploadState state, LeadingIDs ids) {
        std::lock_guard lock(mutex);
        file = written;
        rest = std::move(state);
        leadingIDs = std::move(ids);
    }
};

std::shared_ptr<UploadStateStore::LastSave> UploadStateStore::makeLastSave() {
    return std::make_shared<LastSave>();
}

namespace {

// The longest lease name part: 72 bytes of scope in base64.
constexpr std::size_t leaseNameLength = 96;

// Some hundreds of bytes per queued photo: a queue of several hundred thousand photos still
// fits many times over.
constexpr std::size_t maximumFileSize = 256 * 1024 * 1024;

PortableUploadState readUnlocked(const std::string& path) {
    std::optional<POSIX::Bytes> bytes;
    try {
        bytes = POSIX::readFileIfExists(path, maximumFileSize);
    } catch (const std::exception&) {
        throw UploadStateError("Unable to read upload state at " + path, path);
    }
    if (!bytes) {
        return {};
    }
    return PortableUploadState::read(std::span<const std::uint8_t>(*bytes), path);
}

void writeText(const std::string& text, const std::string& path) {
    try {
        AtomicFile::write(text, path);
    } catch (const std::exception&) {
        throw UploadStateError("Unable to write upload state at " + path, path);
    }
}

// Checks the state as it will read back and writes it, taking it over: a large queue is held once,
// as its tasks, its encoding or the state read back from that in turn, beside the file's text.
// The decoded encoding writes the very text the encoding does.
PortableUploadState checkAndWrite(PortableUploadState&& state, const std::string& path) {
    OrderedJSON json = std::move(state).intoJSON();
    const std::string text = OrderedJSON::fileData(json);
    PortableUploadState written = PortableUploadState::decode(std::move(json), path);
    writeText(text, path);
    return written;
}

void makeFolder(const std::string& path) {
    POSIX::createDirectories(POSIX::deletingLastPathComponent(path), 0700);
}

Async<PortableUploadState> readTask(UploadStateStore store) {
    co_return co_await WorkerPool::shared().run([path = store.path()] { return readUnlocked(path); });
}

Async<PortableUploadState> updateTask(UploadStateStore store,
                                      std::function<void(PortableUploadState&)> body) {
    auto read = [path = store.path()] { return readUnlocked(path); };
    PortableUploadState state = co_await WorkerPool::shared().run(std::move(read));
    // The body is the caller's: it runs where the caller runs, not on a worker.
    body(state);
    auto write = [path = store.path(), &state] { return checkAndWrite(std::move(state), path); };
    co_return co_await WorkerPool::shared().run(std::move(write));
}

Async<PortableUploadState> saveTask(UploadStateStore store, UploadStateStore::Leading body,
                                    UploadStateStore::Discards discards,
                                    std::shared_ptr<UploadStateStore::LastSave> last) {
    const std::string path = store.path();
    std::optional<PortableUploadState> state;
    if (discards) {
        // Nothing else wrote the file since this store's last save: start from what it wrote.
        if (co_await WorkerPool::shared().run([&] { return last->stillOnDisk(path); })) {
            state = last->restWithout(discards);
        }
    }
    if (!state) {
        auto read = [&path] { return readUnlocked(path); };
        state = co_await WorkerPool::shared().run(std::move(read));
    }
    // The body and the writing are the caller's, in one step: the tasks it answers are written
    // while they are as it left them.
    const std::span<const StoredUploadTask> leading = body(*state);
    std::optional<AtomicFile::Replacement> file;
    try {
        makeFolder(path);
        // An existing folder may have been made with wider permissions; state files stay private.
        POSIX::changeMode(POSIX::deletingLastPathComponent(path), 0700);
        file.emplace(path);
        const auto append = [&file](std::string_view part) { file->append(part); };
        if (discards) {
            std::lock_guard lock(last->textsMutex);
            state->writeFileData(leading, append, &last->texts);
        } else {
            state->writeFileData(leading, append);
        }
    } catch (const std::exception&) {
        throw UploadStateError("Unable to write upload state at " + path, path);
    }
    LeadingIDs leadingIDs;
    if (discards) {
        leadingIDs.ends.reserve(leading.size());
        for (const auto& task : leading) {
            leadingIDs.add(task.idView());
        }
    } else {
        state.reset();
    }
    // Whatever the commit's outcome, the file is no longer known to be the last one written.
    last->forget();
    auto commit = [&file, &path, remember = bool(discards)]() -> std::optional<POSIX::FileStatus> {
        try {
            file->commit();
        } catch (const std::exception&) {
            throw UploadStateError("Unable to write upload state at " + path, path);
        }
        if (!remember) {
            return std::nullopt;
        }
        try {
            return POSIX::fileStatus(path, true);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const auto written = co_await WorkerPool::shared().run(std::move(commit));
    if (written) {
        last->remember(*written, std::move(*state), std::move(leadingIDs));
    }
    co_return PortableUploadState();
}

Async<PortableUploadState> importTask(UploadStateStore store, std::string source,
                                      std::vector<StoredUploadTask> tasks,
                                      std::optional<std::string> currentBatchId, bool paused,
                                      std::vector<KnownHost> knownHosts) {
    auto work = [&] {
        PortableUploadState state = readUnlocked(store.path());
        state.merge(source, tasks, currentBatchId, paused, knownHosts);
        // Written back even when nothing changed, as the other program does.
        return checkAndWrite(std::move(state), store.path());
    };
    co_return co_await WorkerPool::shared().run(std::move(work));
}

Async<std::shared_ptr<ProperLockfile::Lock>> leaseTask(UploadStateStore store, std::string scope,
                                                       ProperLockfile::Timing timing) {
    auto folder = [path = store.path()] { makeFolder(path); };
    co_await WorkerPool::shared().run(std::move(folder));
    const std::string leasePath = store.leasePath(scope);
    std::shared_ptr<ProperLockfile::Lock> lease;
    try {
        lease = co_await ProperLockfile::lock(leasePath, ProperLockfile::Options::lease(), timing);
    } catch (const ProperLockfile::LockedError&) {
        throw UploadStateError("Another upload process holds the " + scope + " lease", store.path());
    }
    co_return lease;
}

} // namespace

Async<PortableUploadState>
UploadStateStore::underLock(std::function<Async<PortableUploadState>()> work) const {
    return ProperLockfile::withLock(path_, ProperLockfile::Options::default_(), std::move(work), timing_);
}

Async<PortableUploadState> UploadStateStore::read() const {
    return underLock([store = *this] { return readTask(store); });
}

Async<PortableUploadState> UploadStateStore::readWithoutLock() const {
    return readTask(*this);
}

Async<PortableUploadState> UploadStateStore::update(std::function<void(PortableUploadState&)> body) const {
    return underLock([store = *this, body = std::move(body)] { return updateTask(store, body); });
}

Async<void> UploadStateStore::save(Leading body, Discards discards) const {
    co_await underLock([store = *this, body = std::move(body), discards = std::move(discards)] {
        return saveTask(store, body, discards, store.lastSave_);
    });
}

Async<PortableUploadState> UploadStateStore::importLegacy(std::string source,
                                                          std::vector<StoredUploadTask> tasks,
                                                          std::optional<std::string> currentBatchId,
                                                          bool paused,
                                                          std::vector<KnownHost> knownHosts) const {
    return underLock([store = *this, source = std::move(source), tasks = std::move(tasks),
                      currentBatchId = std::move(currentBatchId), paused,
                      knownHosts = std::move(knownHosts)] {
        return importTask(store, source, tasks, currentBatchId, paused, knownHosts);
    });
}

std::string UploadStateStore::uploadScope(std::string_view accountId, std::string_view endpoint) {
    return "upload:" + std::string(accountId) + ":" + std::string(endpoint);
}

std::string UploadStateStore::leasePath(std::string_view scope) const {
    std::string name = Crypto::base64Encoded(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(scope.data()), scope.size()));
    std::replace(name.begin(), name.end(), '+', '-');
    std::replace(name.begin(), name.end(), '/', '_');
    name.erase(std::remove(name.begin(), name.end(), '='), name.end());
    name.resize(std::min(name.size(), leaseNameLength));
    return path_ + "." + name + ".lease";
}

Async<std::shared_ptr<ProperLockfile::Lock>> UploadStateStore::acquireLease(std::string scope) const {
    return leaseTask(*this, std::move(scope), timing_);
}

} // namespace korvane
