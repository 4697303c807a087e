/*
 * Shows a catalog photo by writing its image bytes to a temporary file and handing the path to the
 * `present` callback. `preview` joins calls for the same id into one task, and `run` does the
 * work: clean-up of old files, description, bytes, trial decode, file, window. A shared sequence
 * number lets a newer preview, or `dispose`, make an older run give up before it writes. Files
 * left by earlier processes are removed once per directory, before the first new one is written.
 */
#include "KorvaneApp/Catalog/LocalNativePreview.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneApp/Catalog/LocalFileSystem.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Both the message thrown by `run` and the mark by which `isPhotoChanged` knows that failure, so
// the two must go on using this one constant.
constexpr const char* changedText = "The photo changed. Please preview it again.";

// Accepts only names shaped like those `run` writes, so other files in the directory survive the
// clean-up. "preview-3f2a-01.png" has the stem "3f2a-01" and matches; "preview-.png" and
// "preview-Copy.png" do not.
bool isLeftoverName(const std::string& name) {
    if (!name.starts_with("preview-")) {
        return false;
    }
    std::string_view rest = std::string_view(name).substr(8);
    std::string_view stem;
    if (rest.ends_with(".png") || rest.ends_with(".jpg")) {
        stem = rest.substr(0, rest.size() - 4);
    } else {
        return false;
    }
    return !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
    });
}

bool isUUIDText(const std::string& id) {
    // Puts the id into a preview address and asks the request parser, so an id passes here exactly
    // when the parser takes that address.
    return parseLocalPreviewRequest("korvane-local://preview/" + id, "GET").has_value();
}

// The clean-up of each temporary folder, once per process.
std::map<std::string, Task<void>>& leftoverRegistry() {
    static std::map<std::string, Task<void>> registry;
    return registry;
}

} // namespace

std::shared_ptr<LocalNativePreviewService> LocalNativePreviewService::make(Options options) {
    // `preview` and `run` call shared_from_this, which needs an object already owned by a
    // shared_ptr.
    return std::shared_ptr<LocalNativePreviewService>(new LocalNativePreviewService(std::move(options)));
}

bool LocalNativePreviewService::isPhotoChanged(const std::exception_ptr& error) {
    const auto* e = findError<LocalCatalogError>(error);
    return e && std::string(e->what()) == changedText;
}

LocalNativePreviewService::TimePoint LocalNativePreviewService::processStartDate() {
    // Computed on the first call and kept, so later calls return the same time, also when it had
    // to fall back to `now`.
    static const TimePoint start = [] {
        const TimePoint now = std::chrono::system_clock::now();
        // Field 22 of /proc/self/stat: clock ticks from boot to the start; /proc/stat's btime:
        // the boot in seconds since 1970.
        std::ifstream statFile("/proc/self/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // The process name stands in parentheses and may itself hold spaces or parentheses, so
        // counting starts after the last one. `close + 2` skips the parenthesis and the space,
        // which puts the state first.
        const auto close = stat.rfind(')');
        std::ifstream bootFile("/proc/stat");
        std::string line;
        std::optional<long long> boot;
        while (std::getline(bootFile, line)) {
            if (line.starts_with("btime ")) {
                boot = std::stoll(line.substr(6));
            }
        }
        if (close == std::string::npos || !boot) {
            return now;
        }
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        // After the name come the state (field 3) … the start time (field 22).
        for (int index = 3; index <= 22 && fields >> field; ++index) {
            if (index == 22) {
                const long ticks = ::sysconf(_SC_CLK_TCK);
                // With a boot time of 1000 s, 4550 ticks and 100 ticks a second, the start is 1000
                // + 45.5 = 1045.5 s.
                const double seconds =
                    static_cast<double>(*boot) + std::stod(field) / static_cast<double>(ticks);
                return TimePoint(
                    std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds)));
            }
        }
        return now;
    }();
    return start;
}

void LocalNativePreviewService::removeLeftovers(const std::string& directory, TimePoint before) {
    // The iterator below throws on a missing directory, and `run` later writes its file into this
    // one.
    std::filesystem::create_directories(directory);
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (!isLeftoverName(name)) {
            continue;
        }
        struct stat status {};
        TimePoint modified{};
        if (::stat(entry.path().c_str(), &status) == 0) {
            modified = TimePoint(std::chrono::duration_cast<TimePoint::duration>(
                std::chrono::seconds(status.st_mtim.tv_sec) +
                std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
        }
        // Strictly older: a file modified exactly at `before` stays. A failed removal is ignored,
        // so one stubborn file does not fail the preview.
        if (modified < before) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

Async<void> LocalNativePreviewService::preview(std::string id) {
    auto self = shared_from_this();
    if (disposed_) {
        throw LocalCatalogError("Preview is no longer available");
    }
    if (!isUUIDText(id)) {
        throw LocalCatalogError("This local photo is no longer in the catalog");
    }
    const std::string key = "local:" + id;
    // A second call for an id still in progress awaits the same task and shares its result or
    // failure. It does not raise the sequence number, which would make the running task give up.
    if (auto found = pending_.find(key); found != pending_.end()) {
        auto shared = found->second;
        co_await shared;
        co_return;
    }
    const std::uint64_t number = ++sequence_;
    auto task = lifetime_.spawn([self, id, number]() -> Async<void> { co_await self->run(id, number); });
    pending_[key] = task;
    // The failure is caught as a value so that the entry is removed before it is rethrown;
    // otherwise later calls would join a finished, failed task. The comparison leaves an entry
    // alone if it now holds another task.
    std::exception_ptr failure = (co_await attempt(task)).error();
    if (auto found = pending_.find(key); found != pending_.end() && found->second == task) {
        pending_.erase(found);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Async<void> LocalNativePreviewService::run(std::string id, std::uint64_t number) {
    auto self = shared_from_this();
    const std::string directory = options_.directory;
    if (directory.empty()) {
        throw LocalCatalogError("Preview is no longer available");
    }
    auto& registry = leftoverRegistry();
    // The first preview for a directory starts the clean-up and stores its task. Others await that
    // task, even when it has long finished, so none writes before the clean-up is done.
    std::optional<Task<void>> cleanup;
    bool mine = false;
    if (auto found = registry.find(directory); found != registry.end()) {
        cleanup = found->second;
    } else {
        const TimePoint before = options_.leftoversBefore;
        cleanup = spawn(WorkerPool::shared().executor(), [directory, before]() -> Async<void> {
            removeLeftovers(directory, before);
            co_return;
        });
        registry[directory] = *cleanup;
        mine = true;
    }
    std::exception_ptr failure = (co_await attempt(*cleanup)).error();
    if (failure) {
        // The next preview tries again.
        if (mine) {
            registry.erase(directory);
        }
        std::rethrow_exception(failure);
    }

    const Photo photo = co_await options_.describe(id);
    if (!photo.fileAvailable) {
        throw LocalCatalogError("The source photo is unavailable");
    }
    std::string bytes = co_await options_.upright(id);
    // The worker gets its own copy, since the bytes are still needed for the file.
    const bool decodes =
        co_await WorkerPool::shared().run([bytes] { return decodeImage(bytes).has_value(); });
    if (!decodes) {
        throw LocalCatalogError("The preview could not be decoded");
    }
    // The awaits above leave time for change: if photo A runs as number 1 and B starts as 2, A
    // stops here. There is no suspension between this check and the write.
    if (disposed_ || sequence_ != number) {
        throw LocalCatalogError(changedText);
    }
    const std::string path = directory + "/preview-" + newCatalogId() + ".png";
    LocalFileSystem::writeNewFile(bytes, path);
    bytes.clear();
    bytes.shrink_to_fit();
    // A file the window never showed is of no use to anyone.
    bool shown = false;
    // Held back so that a throw and a plain false both reach the removal below. A file that was
    // shown stays on disk.
    std::exception_ptr refusal;
    try {
        shown = co_await options_.present(path, photo.filename);
    } catch (...) {
        refusal = std::current_exception();
    }
    if (!shown) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    if (refusal) {
        std::rethrow_exception(refusal);
    }
}

void LocalNativePreviewService::dispose() {
    disposed_ = true;
    // Makes a run still before its check give up; `disposed_` also turns away new calls.
    ++sequence_;
    if (options_.close) {
        options_.close();
    }
}

} // namespace korvane
