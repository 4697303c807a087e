#pragma once

#include "KorvaneHome/upload/UploadLedgerLine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Where the ledger's live entries are, not the entries themselves: a ledger sent over years holds
// millions of lines, and holding them decoded took more than a gigabyte. Each live entry is one
// word: a part of its key's hash and where its latest line starts in the file, in a flat table
// probed in line; an entry with a capture time has one more word under its identity. Two keys may
// share the part of the hash a word keeps: every answer is read back from the file and checked
// against what was asked, and a line that shares a word with an earlier one replaces it only when
// the two lines name the same file.
class UploadLedgerIndex {
public:
    // Where one line lies in the file the index was built from: its bytes up to, not including,
    // the line feed.
    struct Place {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
        bool operator==(const Place&) const = default;
    };

    // A word holds offsets below this; the ledger refuses any larger file.
    static constexpr int offsetBits = 35;
    static constexpr std::uint64_t offsetLimit = (std::uint64_t(1) << offsetBits) - 1;

    // The line starting at an offset of the file, read back up to its line feed; nothing when it
    // cannot be read. The index reads a line back only to tell apart two keys its words confuse,
    // and when a later line replaces or removes an entry.
    using LineAt = std::function<std::optional<std::string>(std::uint64_t offset)>;

    // The entries are split by their key's hash into shards that share nothing, so that a large
    // read fills them on threads of their own, each walking the lines in file order.
    static constexpr std::size_t shardCount = 8;
    static std::size_t shardOf(std::uint64_t entry) noexcept { return entry >> 61; }
    // What of a key's hash the index keeps: two keys with the same compact key are told apart
    // only by their lines. An entry's shard is part of it.
    static std::uint32_t compactKeyOf(std::uint64_t hash) noexcept {
        return static_cast<std::uint32_t>(hash >> 32);
    }

    static std::uint64_t hashOf(std::string_view key);
    // hashOf the keys of uploadLedgerEntryKey and uploadLedgerIdentityKey, made in a buffer the
    // thread keeps: the lookups of a batch of thousands of files make no key each.
    static std::uint64_t hashOfEntry(std::string_view scope, std::string_view path);
    static std::uint64_t hashOfIdentity(std::string_view scope, std::string_view name,
                                        std::string_view capturedAt);

    std::size_t size() const noexcept;
    // How many of them have a capture time.
    std::size_t identities() const noexcept;
    void clear();
    // Room for about this many entries, of which `identities` have a capture time, so that a
    // full read does not grow the tables step by step.
    void reserve(std::size_t entries, std::size_t identities);

    // The entry line at `offset`, of the key `entry` and the identity `identity` (absent for an
    // entry without a capture time); it takes the place of the earlier line of the same file.
    // Calls for entries of different shards may run at the same time.
    void index(std::uint64_t entry, std::optional<std::uint64_t> identity, std::uint64_t offset,
               const LineAt& lineAt);
    // The removal line at `offset` of the key `entry`.
    void unindex(std::uint64_t entry, std::uint64_t offset, const LineAt& lineAt);
    // Brings the slots a coming index or unindex for these keys touches into the cache.
    void prefetch(std::uint64_t entry, std::optional<std::uint64_t> identity) const noexcept;

    // Where the live entries whose key may be this one start: at most one of them is of this key.
    std::vector<std::uint64_t> byEntry(std::uint64_t entry) const;
    // Whether the live entry of this key may start at the offset.
    bool holds(std::uint64_t entry, std::uint64_t offset) const;
    // Where the live entries whose identity may be this one start, in the order they were linked
    // to it, which is the order of their lines in the file.
    std::vector<std::uint64_t> byIdentity(std::uint64_t identity) const;
    // Where every live entry starts, oldest first.
    std::vector<std::uint64_t> liveInOrder() const;

private:
    // Words by a compact key, in one flat array probed in line. Several words may share a key;
    // where a key's probe begins follows from the key alone, so that a word can be moved back
    // into a freed slot without anything else kept beside it.
    class Table {
    public:
        std::size_t size() const noexcept { return size_; }
        void reserve(std::size_t count);
        // each(slot, offset) for the words of this key until it returns true; the slot found.
        template <class F> std::optional<std::size_t> findOf(std::uint32_t key, F each) const {
            if (slots_.empty()) {
                return std::nullopt;
            }
            for (std::size_t at = home(key); slots_[at] != 0; at = after(at)) {
                if (keyOf(slots_[at]) == key && each(offsetOf(slots_[at]))) {
                    return at;
                }
            }
            return std::nullopt;
        }
        void insert(std::uint32_t key, std::uint64_t offset);
        void replace(std::size_t slot, std::uint64_t offset) noexcept;
        void erase(std::size_t slot) noexcept;
        void prefetch(std::uint32_t key) const noexcept;
        template <class F> void forEach(F each) const {
            for (const std::uint64_t word : slots_) {
                if (word != 0) {
                    each(offsetOf(word));
                }
            }
        }

    private:
        // 0: free. Otherwise the key above the offset plus one, which is never 0.
        static std::uint32_t keyOf(std::uint64_t word) noexcept {
            return static_cast<std::uint32_t>(word >> offsetBits);
        }
        static std::uint64_t offsetOf(std::uint64_t word) noexcept { return (word & offsetLimit) - 1; }
        static constexpr int keyBits = 64 - offsetBits;
        static std::uint64_t wordOf(std::uint32_t key, std::uint64_t offset) noexcept {
            return std::uint64_t(key) << offsetBits | (offset + 1);
        }
        std::size_t home(std::uint32_t key) const noexcept {
            return static_cast<std::size_t>((std::uint64_t(key) * slots_.size()) >> keyBits);
        }
        std::size_t after(std::size_t at) const noexcept { return at + 1 == slots_.size() ? 0 : at + 1; }
        void grow(std::size_t capacity);

        std::vector<std::uint64_t> slots_;
        std::size_t size_ = 0;
    };

    // Apart on cache lines, since each is written by its own thread during a large read.
    struct alignas(64) Shard {
        Table entries;
        // The identities of this shard's entries.
        Table identities;

        void index(std::uint64_t entry, std::uint64_t identity, std::uint64_t offset, const LineAt& lineAt);
        void unindex(std::uint64_t entry, std::uint64_t offset, const LineAt& lineAt);
        // Takes the entry at the offset off its identity's list (0: it has none).
        void unlink(std::uint64_t identity, std::uint64_t offset);
        // The slot of the live entry of the key of the line at `offset`, and its identity's hash
        // (0: none) and offset.
        struct Found {
            std::size_t slot = 0;
            std::uint64_t identity = 0;
            std::uint64_t offset = 0;
        };
        std::optional<Found> live(std::uint64_t entry, std::uint64_t offset, const LineAt& lineAt) const;
    };

    // The index's compact key of a hash, within its table.
    static std::uint32_t keyIn(std::uint64_t hash) noexcept {
        return compactKeyOf(hash) & ((std::uint32_t(1) << (64 - offsetBits)) - 1);
    }

    std::array<Shard, shardCount> shards_;
};

// What the ledger knows of its file's lines: the index, the foreign lines and the counts.
struct UploadLedgerContents {
    // One line as read, for applying it on the ledger's strand.
    struct Step {
        enum class Kind : std::uint8_t {
            header,
            entry,
            removal,
            foreign,
            invalid,
            overlong
        } kind = Kind::invalid;
        // An overlong line that might still be a line to a reader without our limit: a rewrite
        // would drop what the command-line tool reads.
        bool mayBeLine = false;
        std::uint64_t entry = 0;
        std::optional<std::uint64_t> identity;
        UploadLedgerIndex::Place place;
        std::string foreign;
    };

    UploadLedgerIndex index;
    std::vector<std::string> foreign;
    std::int64_t lines = 0;
    std::int64_t invalid = 0;
    // Lines longer than the reader's limit: skipped unread, counted as lines but not as invalid
    // (their own warning names them); of them, those that might be lines to another reader.
    std::int64_t overlong = 0;
    std::int64_t overlongMayBeLines = 0;

    static Step stepOf(const std::optional<UploadLedgerLine>& line, UploadLedgerIndex::Place place);
    // `lineAt` reads lines of the file the steps are of.
    void apply(Step step, const UploadLedgerIndex::LineAt& lineAt);
    // The steps of a run of lines, parts in order, as applying them one by one would, with the
    // index's shards filled on up to `threads` threads (`lineAt` is called on them too).
    void applyAll(std::vector<std::vector<Step>>& parts, std::size_t threads,
                  const UploadLedgerIndex::LineAt& lineAt);
    void clear();
};

} // namespace korvane
