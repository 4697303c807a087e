#pragma once

#include "KorvaneHome/logging/LogDestination.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

// Appends lines to "<app>.<n>.log" in the log folder, moving to the next number before a
// line would make the current file larger than the limit and keeping the newest files only.
class RollingFileDestination final : public LogDestination {
public:
    RollingFileDestination(std::string directory, std::string app, std::int64_t maxFileSize,
                           std::int64_t maxFiles);

    void write(std::string_view line) override;

    const std::string& directory() const { return directory_; }
    const std::string& app() const { return app_; }
    std::int64_t maxFileSize() const { return maxFileSize_; }
    std::int64_t maxFiles() const { return maxFiles_; }

    std::string filePath(std::int64_t number) const;
    std::optional<std::string> currentFilePath() const;

private:
    bool prepare(std::size_t incoming);
    void prune(std::int64_t newIndex);

    const std::string directory_;
    const std::string app_;
    const std::int64_t maxFileSize_;
    const std::int64_t maxFiles_;

    // One lock over preparing, rotating, pruning and appending, so that lines of every logger
    // sharing this destination reach the file whole and in order.
    mutable std::mutex lock_;
    std::optional<std::int64_t> index_;
    std::uint64_t size_ = 0;
};

} // namespace korvane
