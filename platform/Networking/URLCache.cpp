/*
 * Keeps successful HTTP answers by URL in two tiers, a list in memory and one file per URL on
 * disk, each with its own byte limit and least-recently-used eviction. A lookup tries memory, then
 * the disk, and copies a disk hit back into memory; a store writes to both. One mutex guards all
 * of it, and the private helpers expect it to be held. The disk index is built by scanning the
 * folder on first need, and retiring the cache turns later lookups and stores into no-ops.
 */
#include "Networking/URLCache.h"

#include "Crypto/Crypto.h"
#include "Defaults/FileReplacement.h"
#include "Defaults/PrivateFolder.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace korvane {

namespace {

constexpr std::string_view magic = "KorvaneURLCache 1\n";
constexpr std::string_view suffix = ".response";

// A file per URL, named by the digest of the URL: any URL makes a safe, fixed-length name.
std::string fileName(const std::string& url) {
    auto digest = Crypto::sha256(url);
    return Crypto::hexString(digest) + std::string(suffix);
}

// Looks through every Cache-Control field for `no-store` as a whole directive, whatever its case.
// In "max-age=0, no-store" the match at 11 follows a space and ends the text, so it counts; in
// "x-no-store" the match follows a hyphen and is passed over.
bool saysNoStore(const HTTPHeaders& headers) {
    for (const auto& [name, value] : headers.fields()) {
        if (!HTTPHeaders::namesEqual(name, "Cache-Control")) {
            continue;
        }
        const std::string lower = Text::asciiLowercased(value);
        std::size_t at = 0;
        while ((at = lower.find("no-store", at)) != std::string::npos) {
            bool startsToken =
                at == 0 || lower[at - 1] == ',' || lower[at - 1] == ' ' || lower[at - 1] == '\t';
            std::size_t end = at + 8;
            bool endsToken = end == lower.size() || lower[end] == ',' || lower[end] == ' ' ||
                             lower[end] == '\t' || lower[end] == ';' || lower[end] == '=';
            if (startsToken && endsToken) {
                return true;
            }
            at = end;
        }
    }
    return false;
}

// Writes the length in decimal, a newline, then the raw bytes: "200" becomes "3\n200". As the
// length decides where a field ends, bodies may hold newlines or zero bytes.
void putField(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += '\n';
    out += field;
}

// Reads one length-prefixed field; false when the text is cut short or malformed.
bool takeField(std::string_view& in, std::string& field) {
    auto newline = in.find('\n');
    // Twenty digits are enough for the largest 64-bit length, so a longer prefix cannot be valid.
    if (newline == std::string_view::npos || newline == 0 || newline > 20) {
        return false;
    }
    std::size_t length = 0;
    auto [end, error] = std::from_chars(in.data(), in.data() + newline, length);
    // The remaining size is compared by subtraction because adding a huge stored length could wrap
    // around. For "5\nhello" the newline is at 1 and 7 - 1 - 1 = 5 bytes remain, just enough.
    if (error != std::errc() || end != in.data() + newline || in.size() - newline - 1 < length) {
        return false;
    }
    field.assign(in.substr(newline + 1, length));
    in.remove_prefix(newline + 1 + length);
    return true;
}

bool takeNumber(std::string_view& in, std::size_t& number) {
    std::string text;
    if (!takeField(in, text)) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole field must be digits; empty text, trailing characters and overflow are all
    // refused.
    return error == std::errc() && end == text.data() + text.size();
}

// `decoded` reads the fields back in exactly this order, so the two must change together, along
// with the leading format line if older files are to be rejected.
std::string encoded(const std::string& url, const HTTPData& answer) {
    std::string out(magic);
    putField(out, url);
    putField(out, std::to_string(answer.head.status));
    putField(out, answer.head.url);
    putField(out, std::to_string(answer.head.headers.fields().size()));
    for (const auto& [name, value] : answer.head.headers.fields()) {
        putField(out, name);
        putField(out, value);
    }
    putField(out, answer.body);
    return out;
}

std::optional<HTTPData> decoded(const std::string& url, std::string_view in) {
    if (in.substr(0, magic.size()) != magic) {
        return std::nullopt;
    }
    in.remove_prefix(magic.size());
    std::string storedURL;
    std::size_t status = 0;
    std::size_t headerCount = 0;
    HTTPData answer;
    // The stored URL must equal the requested one, so a file under the right name but with another
    // URL's content is not served.
    if (!takeField(in, storedURL) || storedURL != url || !takeNumber(in, status) ||
        !takeField(in, answer.head.url) || !takeNumber(in, headerCount)) {
        return std::nullopt;
    }
    // A damaged count needs no separate check: the loop stops at the first field that is missing.
    for (std::size_t i = 0; i < headerCount; ++i) {
        std::string name, value;
        if (!takeField(in, name) || !takeField(in, value)) {
            return std::nullopt;
        }
        answer.head.headers.add(name, value);
    }
    // Bytes left after the body also mark the file as damaged.
    if (!takeField(in, answer.body) || !in.empty()) {
        return std::nullopt;
    }
    answer.head.status = static_cast<int>(status);
    return answer;
}

std::optional<std::string> readWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return contents;
}

// Counts payload bytes only; the containers' own overhead is not part of the memory limit.
std::size_t costOf(const HTTPData& answer) {
    std::size_t bytes = answer.body.size() + answer.head.url.size();
    for (const auto& [name, value] : answer.head.headers.fields()) {
        bytes += name.size() + value.size();
    }
    return bytes;
}

} // namespace

URLCache::URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path directory)
    : memoryCapacity_(memoryCapacity)
    , diskCapacity_(diskCapacity)
    , directory_(std::move(directory)) {}

URLCache::~URLCache() = default;

std::optional<HTTPData> URLCache::response(const std::string& url) {
    std::lock_guard lock(mutex_);
    if (retired_) {
        return std::nullopt;
    }
    if (auto found = memory_.find(url); found != memory_.end()) {
        // Moves the entry to the most recently used end. Splicing keeps the iterator stored in
        // `memory_` valid.
        memoryOrder_.splice(memoryOrder_.end(), memoryOrder_, found->second);
        auto name = fileName(url);
        // A hit in memory also counts as use on disk, or the most popular answers would look
        // oldest there. The file may be absent, for instance when the answer exceeded the disk
        // limit.
        if (disk_.count(name)) {
            touchDisk(name);
        }
        return *found->second->answer;
    }
    loadIndex();
    auto name = fileName(url);
    if (!disk_.count(name)) {
        return std::nullopt;
    }
    auto contents = readWhole(directory_ / name);
    auto answer = contents ? decoded(url, *contents) : std::nullopt;
    if (!answer) {
        // Damaged: it would fail again every time.
        forgetOnDisk(name);
        return std::nullopt;
    }
    touchDisk(name);
    keepInMemory(url, std::make_shared<const HTTPData>(*answer));
    return answer;
}

void URLCache::store(const std::string& url, const HTTPData& answer) {
    if (!answer.head.isSuccess() || saysNoStore(answer.head.headers)) {
        return;
    }
    // Serialized before taking the lock, so a large body does not hold up other callers.
    std::string contents = encoded(url, answer);
    std::lock_guard lock(mutex_);
    if (retired_) {
        return;
    }
    loadIndex();
    auto name = fileName(url);
    if (contents.size() <= diskCapacity_) {
        try {
            makePrivateFolder(directory_);
            replaceFile(directory_ / name, contents, 0600);
            auto& entry = disk_[name];
            // Takes out the old size before adding the new one, so an overwrite is not counted
            // twice: with 1000 bytes in total, replacing 300 by 500 goes through 700 to 1200.
            diskBytes_ -= entry.bytes;
            entry.bytes = contents.size();
            entry.lastUse = ++useCounter_;
            diskBytes_ += entry.bytes;
            // The new file has the latest use and fits the limit by itself, so eviction stops
            // before reaching it.
            evictDisk();
        } catch (const FileFailure&) {
            // A full or read-only disk only costs the next request a download.
            forgetOnDisk(name);
        }
    } else {
        // Too large for the disk: an earlier answer for this URL must go too, or it would come
        // back once the new one left memory.
        forgetOnDisk(name);
    }
    // Happens whether or not the disk write worked, so a failing disk still leaves the memory tier
    // useful.
    keepInMemory(url, std::make_shared<const HTTPData>(answer));
}

void URLCache::remove(const std::string& url) {
    std::lock_guard lock(mutex_);
    loadIndex();
    forgetInMemory(url);
    forgetOnDisk(fileName(url));
}

void URLCache::removeAll() {
    std::lock_guard lock(mutex_);
    memory_.clear();
    memoryOrder_.clear();
    memoryBytes_ = 0;
    std::error_code error;
    // A folder that does not exist sets `error` at once and the loop is skipped.
    for (auto it = std::filesystem::directory_iterator(directory_, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        std::filesystem::remove(it->path(), ignored);
    }
    disk_.clear();
    diskBytes_ = 0;
    indexed_ = true;
}

// Takes the cache out of service and moves its folder aside, returning the new path so that the
// caller can dispose of it. None means that the rename failed, as it does when the folder was
// never created.
std::optional<std::filesystem::path> URLCache::retire() {
    std::lock_guard lock(mutex_);
    retired_ = true;
    memory_.clear();
    memoryOrder_.clear();
    memoryBytes_ = 0;
    disk_.clear();
    diskBytes_ = 0;
    // Marks the now empty index as complete, so that no later call scans the old path again.
    indexed_ = true;
    std::filesystem::path aside = directory_;
    // Appends to the folder's name rather than adding a path component, which makes the new folder
    // a sibling of the old one.
    aside += ".purged-" + Crypto::randomUUID();
    std::error_code error;
    std::filesystem::rename(directory_, aside, error);
    if (error) {
        return std::nullopt;
    }
    return aside;
}

std::size_t URLCache::memoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryBytes_;
}

std::size_t URLCache::diskUsage() const {
    std::lock_guard lock(mutex_);
    // The index is built lazily, so even this const query may have to scan the folder and evict
    // files.
    const_cast<URLCache*>(this)->loadIndex();
    return diskBytes_;
}

// Rebuilds sizes and order of use from the folder, once per object. Files are sorted by
// modification time and numbered from the oldest up, so those used in this run rank after them.
void URLCache::loadIndex() {
    if (indexed_) {
        return;
    }
    indexed_ = true;
    // The files' modification times carry the order of use from one run to the next.
    std::vector<std::pair<std::filesystem::file_time_type, std::pair<std::string, std::uint64_t>>> found;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(directory_, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code statError;
        if (!it->is_regular_file(statError)) {
            continue;
        }
        // The length test comes first because the subtraction would wrap for a name shorter than
        // the suffix.
        if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) {
            // A temporary left by a write that never finished.
            std::filesystem::remove(it->path(), statError);
            continue;
        }
        auto bytes = it->file_size(statError);
        auto time = it->last_write_time(statError);
        if (!statError) {
            found.push_back({time, {name, bytes}});
        }
    }
    std::sort(found.begin(), found.end());
    for (auto& [time, entry] : found) {
        disk_[entry.first] = DiskEntry{entry.second, ++useCounter_};
        diskBytes_ += entry.second;
    }
    // The files found may exceed the limit, for example when it is lower than in an earlier run.
    // With a limit of 100, an older file of 60 bytes and a newer one of 50 make 110, and the older
    // goes.
    evictDisk();
}

// Call only for a name in the index, since the lookup would otherwise create an entry. The new
// file time preserves the order for the next run; failing to set it costs only that.
void URLCache::touchDisk(const std::string& name) {
    disk_[name].lastUse = ++useCounter_;
    std::error_code error;
    std::filesystem::last_write_time(directory_ / name, std::filesystem::file_time_type::clock::now(), error);
}

void URLCache::keepInMemory(const std::string& url, std::shared_ptr<const HTTPData> answer) {
    // Comes before the size check, so an answer too large for memory still displaces the outdated
    // one.
    forgetInMemory(url);
    std::size_t bytes = costOf(*answer);
    if (bytes > memoryCapacity_) {
        return;
    }
    memoryOrder_.push_back(MemoryEntry{url, std::move(answer), bytes});
    memory_[url] = std::prev(memoryOrder_.end());
    memoryBytes_ += bytes;
    // Evicts from the least recently used end. The new entry is last and fits alone, so it stays.
    while (memoryBytes_ > memoryCapacity_ && !memoryOrder_.empty()) {
        memoryBytes_ -= memoryOrder_.front().bytes;
        // The map entry goes first, as the key is read from the list node that is freed next.
        memory_.erase(memoryOrder_.front().url);
        memoryOrder_.pop_front();
    }
}

void URLCache::forgetInMemory(const std::string& url) {
    if (auto found = memory_.find(url); found != memory_.end()) {
        memoryBytes_ -= found->second->bytes;
        memoryOrder_.erase(found->second);
        memory_.erase(found);
    }
}

// Deletes the file even when it is not indexed, and adjusts the total only when it is. `name` may
// refer to the map's own key, as in `evictDisk`, so it must not be used after the erase.
void URLCache::forgetOnDisk(const std::string& name) {
    std::error_code error;
    std::filesystem::remove(directory_ / name, error);
    if (auto found = disk_.find(name); found != disk_.end()) {
        diskBytes_ -= found->second.bytes;
        disk_.erase(found);
    }
}

void URLCache::evictDisk() {
    while (diskBytes_ > diskCapacity_ && !disk_.empty()) {
        // Each round scans the whole index for the lowest use number, so the cost of an eviction
        // grows with the number of files.
        auto oldest = std::min_element(disk_.begin(), disk_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        forgetOnDisk(oldest->first);
    }
}

} // namespace korvane
