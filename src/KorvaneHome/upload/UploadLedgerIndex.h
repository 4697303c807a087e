#pragma once

#include "KorvaneHome/files/POSIX.h"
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
// a million lines, and holding them decoded took more than a gigabyte. Each entry is its keys
// hashed to 64 bits and the place of its latest line in the file; a lookup reads that line back
// and checks it against what was asked, so that a hash shared by two keys can only ever make a
// file look unsent, never sent.
class UploadLedgerIndex {
public:
    // Where one line lies in the file the index was built from: its bytes up to, not including,
    // the line feed.
    struct Place {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
        bool operator==(const Place&) const = default;
    };

    // The entries are split by their key's hash into shards that share nothing, so that a large
    // read fills them on threads of their own, each walking the lines in file order.
    static constexpr std::size_t shardCount = 8;
    static std::size_t shardOf(std::uint64_t entry) noexcept { return entry >> 61; }

    static std::uint64_t hashOf(std::string_view key);
    // hashOf the keys of uploadLedgerEntryKey and uploadLedgerIdentityKey, made in a buffer the
    // thread keeps: the lookups of a batch of thousands of files make no key each.
    static std::uint64_t hashOfEntry(std::string_view scope, std::string_view path);
    static std::uint64_t hashOfIdentity(std::string_view scope, std::string_view name,
                                        std::string_view capturedAt);

    std::size_t size() const noexcept;
    void clear();
    // Room for about this many entries, so that a full read does not grow the tables step by step.
    void reserve(std::size_t entries);

    // The entry's latest line; `identity` is absent for an entry without a capture time. The
    // sequence numbers go on from `sequence`, which the caller keeps across resets.
    void index(std::uint64_t entry, std::optional<std::uint64_t> identity, Place place,
               std::int64_t& sequence);
    void unindex(std::uint64_t entry);
    // The same within the entry's own shard, with the sequence number the line takes: calls for
    // different shards may run at the same time.
    void indexAt(std::uint64_t entry, std::optional<std::uint64_t> identity, Place place,
                 std::int64_t sequence);
    // Brings the slots a coming indexAt for these keys touches into the cache.
    void prefetch(std::uint64_t entry, std::optional<std::uint64_t> identity) const noexcept;

    std::optional<Place> byEntry(std::uint64_t entry) const;
    // In the order the entries were linked to the identity.
    std::vector<Place> byIdentity(std::uint64_t identity) const;
    // Every live entry, oldest first.
    std::vector<Place> liveInOrder() const;

private:
    static constexpr std::uint32_t none = 0xffffffffu;
    struct Record {
        std::uint64_t identity = 0; // 0: none
        std::int64_t sequence = 0;
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t next = none; // the next record of the same identity
    };
    // A record's number by a 64-bit hash, in one flat array probed in line: the keys are hashes
    // already, so nothing else is kept per entry, and a slot can be fetched ahead of its use.
    class Table {
    public:
        std::size_t size() const noexcept { return size_; }
        void reserve(std::size_t count);
        std::uint32_t* find(std::uint64_t key) noexcept;
        const std::uint32_t* find(std::uint64_t key) const noexcept;
        // The key's value, and whether it was added (with `value`) just now. 0 is not a key.
        std::pair<std::uint32_t*, bool> insert(std::uint64_t key, std::uint32_t value);
        void erase(std::uint64_t key) noexcept;
        void prefetch(std::uint64_t key) const noexcept;
        template <class F> void forEach(F each) const {
            for (const Slot& slot : slots_) {
                if (slot.key != 0) {
                    each(slot.value);
                }
            }
        }

    private:
        // Twelve bytes, not sixteen: a slot is most of what the index holds per entry.
#pragma pack(push, 4)
        struct Slot {
            std::uint64_t key = 0; // 0: free
            std::uint32_t value = 0;
        };
#pragma pack(pop)
        static_assert(sizeof(Slot) == 12);
        std::size_t home(std::uint64_t key) const noexcept {
            return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> shift_);
        }
        void grow(std::size_t capacity);

        std::vector<Slot> slots_;
        std::size_t size_ = 0;
        int shift_ = 64;
    };

    // Apart on cache lines, since each is written by its own thread during a large read.
    struct alignas(64) Shard {
        std::vector<Record> records;
        std::vector<std::uint32_t> free;
        Table entries;
        // The first record of each identity; the others follow through `next`.
        Table identities;

        void index(std::uint64_t entry, std::uint64_t identity, Place place, std::int64_t sequence);
        void unindex(std::uint64_t entry);
    };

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
    void apply(Step step, std::int64_t& sequence);
    // The steps of a run of lines, parts in order, as applying them one by one would, with the
    // index's shards filled on up to `threads` threads.
    void applyAll(std::vector<std::vector<Step>>& parts, std::int64_t& sequence, std::size_t threads);
    void clear();
};

// Reading the file in pieces, so that a large ledger never sits in memory whole.
namespace UploadLedgerScan {

// Far beyond any line either program writes (a path of 4096 bytes, every byte escaped, is 25 KB),
// small enough that a file without line feeds, or with a gigabyte between two, is read in a
// buffer of a few megabytes.
inline constexpr std::size_t defaultLongestLine = 1 << 20;

// What each complete line from `from` up to `to` does to the index (its trimmed text read as
// UploadLedgerLine::parse reads it), blank lines left out, handed over a run of lines at a time:
// the parts of a run follow each other in file order, and `threads` is how many threads read
// them (a run of several parts is worth applying on as many). A line of more than `longestLine`
// bytes is never held whole: it is passed over and becomes an `overlong` step, or nothing when
// it is blank. The result is the byte count read, up to and including the last line feed.
std::uint64_t lines(const POSIX::ReadHandle& file, std::uint64_t from, std::uint64_t to,
                    const std::function<void(std::vector<std::vector<UploadLedgerContents::Step>>& parts,
                                             std::size_t threads)>& each,
                    std::size_t longestLine = defaultLongestLine);

// The line at the place, read again; nothing when it cannot be read or is invalid.
std::optional<UploadLedgerLine> lineAt(const POSIX::ReadHandle& file, UploadLedgerIndex::Place place);

} // namespace UploadLedgerScan

} // namespace korvane
