#include "KorvaneTransfer/inputs/UploadInputs.h"

#include "Concurrency/OnThreads.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "KorvaneTransfer/scanning/SortLocalized.h"
#include "KorvaneTransfer/support/UploadPath.h"

#include <array>
#include <iterator>
#include <optional>
#include <set>

namespace korvane {

namespace {

// A folder's files are sorted out side by side once there are this many for each thread, on at
// most this many threads.
constexpr std::size_t entriesPerThread = 8192;
constexpr std::size_t mostThreads = 4;

// The lists a file can go to.
constexpr std::array<std::vector<std::string> UploadInputs::*, 3> lists{
    &UploadInputs::photoPaths, &UploadInputs::videoPaths, &UploadInputs::sidecarPaths};

class Collector {
public:
    explicit Collector(const UploadScanCallback& onScanned)
        : onScanned_(onScanned) {}

    void addTopLevel(const std::string& path) {
        const auto status = statusOf(path);
        if (status && status->isDirectory) {
            walk(path);
        } else if (status && status->isRegularFile) {
            classify(path);
        } else {
            inputs_.photoPaths.push_back(path);
        }
    }

    UploadInputs take() { return std::move(inputs_); }

private:
    static std::optional<POSIX::FileStatus> statusOf(const std::string& path) {
        try {
            return POSIX::fileStatus(path, false);
        } catch (const POSIXFailure&) {
            return std::nullopt;
        }
    }

    // Where a path goes among the inputs, by its extension.
    static std::vector<std::string> UploadInputs::*listOf(std::string_view path) {
        if (isVideoPath(path)) {
            return &UploadInputs::videoPaths;
        }
        if (isSidecarPath(path)) {
            return &UploadInputs::sidecarPaths;
        }
        return &UploadInputs::photoPaths;
    }

    void classify(std::string path) {
        (inputs_.*listOf(path)).push_back(std::move(path));
        ++count_;
        if (onScanned_) {
            onScanned_(count_);
        }
    }

    // The path of a folder's entry, made at its length at once: `prefix + name` copies the
    // prefix and grows again.
    static std::string pathOf(const std::string& prefix, const std::string& name) {
        std::string path;
        path.reserve(prefix.size() + name.size());
        path.append(prefix).append(name);
        return path;
    }

    static bool isFile(const POSIX::DirectoryEntry& entry) {
        return entry.kind == POSIX::EntryKind::regularFile && !entry.name.starts_with('.');
    }

    // The files of entries[begin, end), none of them a folder, in their order. Many files are
    // sorted out in stretches side by side and joined in order: one after another, the paths of a
    // folder of 100,000 photos took a fifth of its walk.
    void classifyRun(const std::string& prefix, const std::vector<POSIX::DirectoryEntry>& entries,
                     std::size_t begin, std::size_t end) {
        const std::size_t count = end - begin;
        const std::size_t parts = stretchCount(count, entriesPerThread, mostThreads);
        if (parts <= 1) {
            for (std::size_t at = begin; at < end; ++at) {
                if (isFile(entries[at])) {
                    classify(pathOf(prefix, entries[at].name));
                }
            }
            return;
        }
        std::vector<UploadInputs> stretches(parts);
        onStretches(count, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
            UploadInputs& sorted = stretches[part];
            sorted.photoPaths.reserve(last - first);
            for (std::size_t at = begin + first; at < begin + last; ++at) {
                if (isFile(entries[at])) {
                    std::string path = pathOf(prefix, entries[at].name);
                    (sorted.*listOf(path)).push_back(std::move(path));
                }
            }
        });
        for (const auto list : lists) {
            std::size_t more = 0;
            for (const auto& stretch : stretches) {
                more += (stretch.*list).size();
            }
            (inputs_.*list).reserve((inputs_.*list).size() + more);
        }
        for (auto& stretch : stretches) {
            for (const auto list : lists) {
                auto& into = inputs_.*list;
                auto& from = stretch.*list;
                count_ += std::int64_t(from.size());
                into.insert(into.end(), std::make_move_iterator(from.begin()),
                            std::make_move_iterator(from.end()));
            }
            if (onScanned_) {
                onScanned_(count_);
            }
        }
    }

    void walk(const std::string& folder) {
        std::vector<POSIX::DirectoryEntry> entries;
        try {
            entries = POSIX::listDirectoryEntries(folder);
        } catch (const POSIXFailure&) {
            inputs_.photoPaths.push_back(folder);
            return;
        }
        sortLocalized(entries);
        const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
        for (std::size_t at = 0; at < entries.size();) {
            const auto& entry = entries[at];
            // Links are never followed inside a folder, so the walk cannot loop through one.
            if (entry.kind == POSIX::EntryKind::directory) {
                if (!entry.name.starts_with('.')) {
                    walk(pathOf(prefix, entry.name));
                }
                ++at;
                continue;
            }
            std::size_t end = at + 1;
            while (end < entries.size() && entries[end].kind != POSIX::EntryKind::directory) {
                ++end;
            }
            classifyRun(prefix, entries, at, end);
            at = end;
        }
    }

    const UploadScanCallback& onScanned_;
    UploadInputs inputs_;
    std::int64_t count_ = 0;
};

} // namespace

UploadInputs collectUploadInputs(const std::vector<std::string>& paths, const UploadScanCallback& onScanned) {
    const std::string base = POSIX::currentDirectory().value_or("/");
    Collector collector(onScanned);
    std::set<std::string> seen;
    for (const std::string& given : paths) {
        std::string path = standardizePath(given, base);
        if (!seen.insert(path).second) {
            continue;
        }
        collector.addTopLevel(path);
    }
    return collector.take();
}

} // namespace korvane
