#include "KorvaneHome/logging/RollingFileDestination.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/logging/LogFiles.h"
#include "Text/ASCIICase.h"

#include <algorithm>

namespace korvane {

RollingFileDestination::RollingFileDestination(std::string directory, std::string app,
                                               std::int64_t maxFileSize, std::int64_t maxFiles)
    : directory_(std::move(directory))
    , app_(std::move(app))
    , maxFileSize_(std::max<std::int64_t>(maxFileSize, 1))
    , maxFiles_(std::max<std::int64_t>(maxFiles, 1)) {}

std::string RollingFileDestination::filePath(std::int64_t number) const {
    return LogFiles::joinPath(directory_, app_ + "." + std::to_string(number) + ".log");
}

std::optional<std::string> RollingFileDestination::currentFilePath() const {
    std::lock_guard guard(lock_);
    if (!index_) {
        return std::nullopt;
    }
    return filePath(*index_);
}

void RollingFileDestination::write(std::string_view line) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line).push_back('\n');

    std::lock_guard guard(lock_);
    if (!prepare(bytes.size())) {
        return;
    }
    try {
        POSIX::appendFile(filePath(*index_), bytes, 0600);
    } catch (...) {
        // A lost line is the whole cost of a failed write; the next one tries again.
        return;
    }
    size_ += bytes.size();
}

bool RollingFileDestination::prepare(std::size_t incoming) {
    if (!index_) {
        try {
            POSIX::createDirectories(directory_, 0700);
        } catch (...) {
            // Without its folder the log has nowhere to go; the line is dropped, the next write tries again.
            return false;
        }
        try {
            POSIX::changeMode(directory_, 0700);
        } catch (...) {
            // A folder left with wider rights still takes the log; the next start tightens it again.
        }
        if (auto newest = LogFiles::newestFile(directory_, app_)) {
            auto parsed = LogFiles::parseName(newest->substr(newest->rfind('/') + 1));
            index_ = parsed ? parsed->number : 1;
            try {
                size_ = static_cast<std::uint64_t>(POSIX::fileStatus(*newest, true).size);
            } catch (...) {
                // An unreadable newest file counts as empty: the worst is one file over its limit.
                size_ = 0;
            }
            try {
                POSIX::changeMode(*newest, 0600);
            } catch (...) {
                // A file left with wider rights still takes the log; the next start tightens it again.
            }
        } else {
            index_ = 1;
            size_ = 0;
        }
    }
    if (size_ > 0 && size_ + incoming > static_cast<std::uint64_t>(maxFileSize_)) {
        index_ = *index_ + 1;
        size_ = 0;
        prune(*index_);
    }
    return true;
}

void RollingFileDestination::prune(std::int64_t newIndex) {
    std::int64_t cutOff = newIndex - maxFiles_;
    std::vector<std::string> names;
    try {
        names = POSIX::listDirectory(directory_);
    } catch (...) {
        // An unlisted folder keeps its old files until the next roll tries again.
        return;
    }
    std::string app = Text::asciiLowercased(app_);
    for (const auto& name : names) {
        auto parsed = LogFiles::parseName(name);
        if (!parsed || parsed->app != app || parsed->number > cutOff) {
            continue;
        }
        try {
            POSIX::removeFile(LogFiles::joinPath(directory_, name));
        } catch (...) {
            // A file that will not go stays until the next roll tries again.
        }
    }
}

} // namespace korvane
