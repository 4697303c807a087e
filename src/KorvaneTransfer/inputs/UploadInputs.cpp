#include "KorvaneTransfer/inputs/UploadInputs.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "KorvaneTransfer/scanning/SortLocalized.h"
#include "KorvaneTransfer/support/UploadPath.h"

#include <optional>
#include <set>

namespace korvane {

namespace {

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

    void classify(std::string path) {
        if (isVideoPath(path)) {
            inputs_.videoPaths.push_back(std::move(path));
        } else if (isSidecarPath(path)) {
            inputs_.sidecarPaths.push_back(std::move(path));
        } else {
            inputs_.photoPaths.push_back(std::move(path));
        }
        ++count_;
        if (onScanned_) {
            onScanned_(count_);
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
        for (const auto& entry : entries) {
            if (entry.name.starts_with('.')) {
                continue;
            }
            // Made at its length at once: `prefix + name` copies the prefix and grows again.
            std::string path;
            path.reserve(prefix.size() + entry.name.size());
            path.append(prefix).append(entry.name);
            // Links are never followed inside a folder, so the walk cannot loop through one.
            if (entry.kind == POSIX::EntryKind::directory) {
                walk(path);
            } else if (entry.kind == POSIX::EntryKind::regularFile) {
                classify(std::move(path));
            }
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
