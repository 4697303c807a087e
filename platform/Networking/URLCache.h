#pragma once

#include "Networking/HTTPClient.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

// Successful answers kept by URL, in memory and in a folder, each part bounded by its bytes with
// the least recently used going first. A kept answer is handed back whatever its age: callers
// that want this cache ask it before the network and never revalidate. Answers that say
// "no-store" are never kept. Every operation may block on the folder; any thread may call them.
class URLCache {
public:
    // The folder is made (0700) when the first answer is written; one file per URL, each written
    // whole or not at all.
    URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path directory);
    ~URLCache();
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    std::optional<HTTPData> response(const std::string& url);
    // Keeps a 2xx answer unless it says "no-store" or is larger than the disk part.
    void store(const std::string& url, const HTTPData& answer);
    void remove(const std::string& url);
    // Forgets every answer, in memory and in the folder.
    void removeAll();
    // Forgets every answer at once and keeps nothing from now on, also what a transfer still
    // running hands in later: the folder is only renamed aside here (one quick call), and that
    // name is returned for the caller to remove off the main thread. A new cache over the same
    // folder starts empty at once. None when there was no folder.
    std::optional<std::filesystem::path> retire();

    const std::filesystem::path& directory() const noexcept { return directory_; }
    std::size_t memoryUsage() const;
    std::size_t diskUsage() const;

private:
    struct DiskEntry {
        std::uint64_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    struct MemoryEntry {
        std::string url;
        std::shared_ptr<const HTTPData> answer;
        std::size_t bytes = 0;
    };

    void loadIndex();
    void touchDisk(const std::string& name);
    void keepInMemory(const std::string& url, std::shared_ptr<const HTTPData> answer);
    void forgetInMemory(const std::string& url);
    void forgetOnDisk(const std::string& name);
    void evictDisk();

    std::size_t memoryCapacity_;
    std::size_t diskCapacity_;
    std::filesystem::path directory_;

    mutable std::mutex mutex_;
    std::list<MemoryEntry> memoryOrder_; // least recently used first
    std::map<std::string, std::list<MemoryEntry>::iterator> memory_;
    std::size_t memoryBytes_ = 0;
    bool indexed_ = false;
    bool retired_ = false;
    std::map<std::string, DiskEntry> disk_; // by file name
    std::uint64_t diskBytes_ = 0;
    std::uint64_t useCounter_ = 0;
};

} // namespace korvane
