/*
 * Keeps an in-memory index from hashes of ledger lines to the offsets of those lines in the file,
 * split into shards by the hash of the entry. Each parsed line becomes a step, and steps are
 * applied one by one or in bulk over several threads. The tables hold only a compact key and an
 * offset, so whenever two keys look alike the line itself is read back through the caller's
 * `lineAt` to tell them apart. Steps have to arrive in file order, because a later line of an
 * entry replaces or removes the earlier one.
 */
#include "KorvaneHome/upload/UploadLedgerIndex.h"

#include "Concurrency/OnThreads.h"
#include "KorvaneHome/upload/UploadLedgerQuickLine.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

namespace korvane {

std::uint64_t UploadLedgerIndex::hashOf(std::string_view key) {
    // std::hash promises equal results only within one run of the program, so these values must
    // stay in memory and not be written to disk.
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    // 0 stands for "no identity".
    return hash == 0 ? 1 : hash;
}

namespace {

// Scratch buffer for building keys without a new allocation each time. It is per thread because
// the workers of applyAll build keys at the same moment, and each use clears it first, so nothing
// may keep a view into it.
thread_local std::string lookupKey;

} // namespace

std::uint64_t UploadLedgerIndex::hashOfEntry(std::string_view scope, std::string_view path) {
    lookupKey.clear();
    appendUploadLedgerEntryKey(lookupKey, scope, path);
    return hashOf(lookupKey);
}

std::uint64_t UploadLedgerIndex::hashOfIdentity(std::string_view scope, std::string_view name,
                                                std::string_view capturedAt) {
    lookupKey.clear();
    appendUploadLedgerIdentityKey(lookupKey, scope, name, capturedAt);
    return hashOf(lookupKey);
}

namespace {

// What the index reads back of a line to tell two keys apart: the key's parts as the line holds
// them, decoded, and the hashes of its keys as the reading of the line made them.
struct LedgerLineKeys {
    std::string scope;
    std::string path;
    // The full 64-bit hash, which separates most entries that share a compact key before any
    // strings are compared.
    std::uint64_t entry = 0;
    std::uint64_t identity = 0; // 0: none
};

// Nothing for a line that is neither an entry nor a removal. Defined with the reading of lines.
std::optional<LedgerLineKeys> ledgerLineKeys(std::string_view bytes);

// An empty result covers both a line that `lineAt` cannot deliver and one that is neither entry
// nor removal; live() treats the two alike.
std::optional<LedgerLineKeys> ledgerLineKeysAt(const UploadLedgerIndex::LineAt& lineAt,
                                               std::uint64_t offset) {
    const auto text = lineAt(offset);
    return text ? ledgerLineKeys(*text) : std::nullopt;
}

} // namespace

std::size_t UploadLedgerIndex::size() const noexcept {
    std::size_t total = 0;
    for (const Shard& shard : shards_) {
        total += shard.entries.size();
    }
    return total;
}

// Counts linked identities, which can be fewer than size(), since an entry without a capture time
// has none.
std::size_t UploadLedgerIndex::identities() const noexcept {
    std::size_t total = 0;
    for (const Shard& shard : shards_) {
        total += shard.identities.size();
    }
    return total;
}

void UploadLedgerIndex::clear() {
    for (Shard& shard : shards_) {
        shard = Shard{};
    }
}

// Sizes the tables before a bulk load so they need not grow on the way. With an even share of 1600
// per shard, each table is asked for 1600 + 100 = 1700.
void UploadLedgerIndex::reserve(std::size_t entries, std::size_t identities) {
    // A little over an even share, since the hashes do not split exactly evenly.
    const auto share = [](std::size_t count) { return count / shardCount + count / shardCount / 16; };
    for (Shard& shard : shards_) {
        shard.entries.reserve(share(entries));
        shard.identities.reserve(share(identities));
    }
}

// The entry's hash alone picks the shard, and the identity is linked in that same shard. Replacing
// or removing an entry therefore touches one shard only, which is what lets applyAll work without
// locks.
void UploadLedgerIndex::index(std::uint64_t entry, std::optional<std::uint64_t> identity,
                              std::uint64_t offset, const LineAt& lineAt) {
    shards_[shardOf(entry)].index(entry, identity.value_or(0), offset, lineAt);
}

void UploadLedgerIndex::unindex(std::uint64_t entry, std::uint64_t offset, const LineAt& lineAt) {
    shards_[shardOf(entry)].unindex(entry, offset, lineAt);
}

// Only ever enlarges. A count of 100 gives 100 + 25 + 16 = 141 slots, and insert() accepts up to
// 112 words there before it grows.
void UploadLedgerIndex::Table::reserve(std::size_t count) {
    // At most four slots in five taken, where runs of taken slots stay short.
    const std::size_t capacity = count + count / 4 + 16;
    if (capacity > slots_.size()) {
        grow(capacity);
    }
}

void UploadLedgerIndex::Table::grow(std::size_t capacity) {
    // The new slots are allocated before the exchange, so a failed allocation leaves the table as
    // it was.
    std::vector<std::uint64_t> old = std::exchange(slots_, std::vector<std::uint64_t>(capacity));
    for (const std::uint64_t word : old) {
        if (word == 0) {
            continue;
        }
        // A word's home depends on the table's size, so each word is placed anew. The key is part
        // of the word, so no line has to be read for this. The capacity must exceed the number of
        // words, or the probe would find no free slot.
        std::size_t at = home(keyOf(word));
        while (slots_[at] != 0) {
            at = after(at);
        }
        slots_[at] = word;
    }
}

// Does not look for an equal key: different entries may share a compact key, and the caller has
// already ruled out the same entry.
void UploadLedgerIndex::Table::insert(std::uint32_t key, std::uint64_t offset) {
    // Keeps at least a fifth of the slots free, which also guarantees that every probe ends at an
    // empty one. With 16 slots the 13th word triggers growth (65 > 64) to 24; an empty table
    // starts at 16.
    if ((size_ + 1) * 5 > slots_.size() * 4) {
        // Half as large again, not twice: a table is most of what the index holds.
        grow(std::max<std::size_t>(16, slots_.size() + slots_.size() / 2));
    }
    std::size_t at = home(key);
    while (slots_[at] != 0) {
        at = after(at);
    }
    slots_[at] = wordOf(key, offset);
    ++size_;
}

// The key stays the same, so the word is still on its probe path and nothing else has to move.
void UploadLedgerIndex::Table::replace(std::size_t slot, std::uint64_t offset) noexcept {
    slots_[slot] = wordOf(keyOf(slots_[slot]), offset);
}

// May move other words, so a slot number found before this call must not be used after it.
void UploadLedgerIndex::Table::erase(std::size_t slot) noexcept {
    // Later words of the run move back into the hole where their probe would still find them,
    // so that no marker of a removed word is ever needed.
    std::size_t hole = slot;
    for (std::size_t at = after(hole); slots_[at] != 0; at = after(at)) {
        const std::size_t wanted = home(keyOf(slots_[at]));
        // A word stays if its home lies after the hole, up to its own slot, going round the end of
        // the table. With the hole at 3 and a word at 5, home 4 stays but home 3 moves. With 16
        // slots, the hole at 14 and a word at 1, homes 15, 0 and 1 stay.
        const bool staysPut = hole <= at ? (wanted > hole && wanted <= at) : (wanted > hole || wanted <= at);
        if (!staysPut) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = 0;
    --size_;
}

void UploadLedgerIndex::Table::prefetch(std::uint32_t key) const noexcept {
    // An empty table has no slot to point at. The 1 below asks for the cache line with a write in
    // mind.
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[home(key)], 1);
    }
}

void UploadLedgerIndex::prefetch(std::uint64_t entry, std::optional<std::uint64_t> identity) const noexcept {
    // The identity's slot is looked for in the entry's shard, where index() links it.
    const Shard& shard = shards_[shardOf(entry)];
    shard.entries.prefetch(keyIn(entry));
    if (identity) {
        shard.identities.prefetch(keyIn(*identity));
    }
}

// Finds the word of the same entry that is now in the table. `offset` is the line being applied,
// read only to compare its scope and path with the earlier line's. The earlier identity comes from
// that line's text, because the entries table does not store it.
std::optional<UploadLedgerIndex::Shard::Found>
UploadLedgerIndex::Shard::live(std::uint64_t entry, std::uint64_t offset, const LineAt& lineAt) const {
    // Read only once a word of the same compact key turns up, which for a new file is seldom.
    std::optional<LedgerLineKeys> own;
    bool ownRead = false;
    Found found;
    const auto slot = entries.findOf(keyIn(entry), [&](std::uint64_t earlier) {
        const auto keys = ledgerLineKeysAt(lineAt, earlier);
        if (keys) {
            if (keys->entry != entry) {
                return false;
            }
            // The new line is read at most once, however many candidates follow. If it cannot be
            // read, equal 64-bit hashes count as the same entry.
            if (!std::exchange(ownRead, true)) {
                own = ledgerLineKeysAt(lineAt, offset);
            }
            if (own && (own->scope != keys->scope || own->path != keys->path)) {
                return false;
            }
        }
        // The same file, or a line that cannot be read back any more and so answers nothing.
        found.identity = keys ? keys->identity : 0;
        found.offset = earlier;
        return true;
    });
    if (!slot) {
        return std::nullopt;
    }
    found.slot = *slot;
    return found;
}

void UploadLedgerIndex::Shard::index(std::uint64_t entry, std::uint64_t identity, std::uint64_t offset,
                                     const LineAt& lineAt) {
    const auto earlier = live(entry, offset, lineAt);
    if (earlier) {
        // The old link goes even when the identity is unchanged, since it carries the old offset.
        // An entry recorded at 100 and again at 900 ends with one word in each table, both for
        // 900. Unlinking touches only the identities table, so `earlier->slot` remains valid.
        unlink(earlier->identity, earlier->offset);
        entries.replace(earlier->slot, offset);
    } else {
        entries.insert(keyIn(entry), offset);
    }
    if (identity != 0) {
        identities.insert(keyIn(identity), offset);
    }
}

// The offset is that of the removal line, whose scope and path live() compares. Removing an entry
// that is not indexed does nothing.
void UploadLedgerIndex::Shard::unindex(std::uint64_t entry, std::uint64_t offset, const LineAt& lineAt) {
    if (const auto earlier = live(entry, offset, lineAt)) {
        unlink(earlier->identity, earlier->offset);
        entries.erase(earlier->slot);
    }
}

void UploadLedgerIndex::Shard::unlink(std::uint64_t identity, std::uint64_t offset) {
    if (identity == 0) {
        return;
    }
    // Several entries can share an identity, such as one photo under two paths, so the link is
    // picked by its offset and not by the key alone.
    if (const auto slot =
            identities.findOf(keyIn(identity), [&](std::uint64_t linked) { return linked == offset; })) {
        identities.erase(*slot);
    }
}

// Returns candidates: the predicate refuses each one so that the search runs on through all words
// of the key. Another entry with the same compact key can be among them, so the caller has to
// compare the lines.
std::vector<std::uint64_t> UploadLedgerIndex::byEntry(std::uint64_t entry) const {
    std::vector<std::uint64_t> offsets;
    shards_[shardOf(entry)].entries.findOf(keyIn(entry), [&](std::uint64_t offset) {
        offsets.push_back(offset);
        return false;
    });
    return offsets;
}

// Tells whether the line at this offset is still the one indexed, and not replaced or removed
// since.
bool UploadLedgerIndex::holds(std::uint64_t entry, std::uint64_t offset) const {
    return shards_[shardOf(entry)]
        .entries.findOf(keyIn(entry), [&](std::uint64_t live) { return live == offset; })
        .has_value();
}

std::vector<std::uint64_t> UploadLedgerIndex::byIdentity(std::uint64_t identity) const {
    // Each shard holds the identities of its own entries; an entry's line is where it was linked.
    std::vector<std::uint64_t> offsets;
    // The shard follows from the entry's hash, which an identity does not reveal, so all shards
    // are searched. Sorting then gives file order whatever the shard; as in byEntry, these are
    // candidates.
    for (const Shard& shard : shards_) {
        shard.identities.findOf(keyIn(identity), [&](std::uint64_t offset) {
            offsets.push_back(offset);
            return false;
        });
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

std::vector<std::uint64_t> UploadLedgerIndex::liveInOrder() const {
    std::vector<std::uint64_t> offsets;
    offsets.reserve(size());
    for (const Shard& shard : shards_) {
        shard.entries.forEach([&](std::uint64_t offset) { offsets.push_back(offset); });
    }
    // Every entry's latest line comes after those of the entries before it.
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// Reduces a line to its hashes and place, so the step need not carry its strings; only a foreign
// line keeps its text. A line that did not parse leaves the step with its default kind.
UploadLedgerContents::Step UploadLedgerContents::stepOf(const std::optional<UploadLedgerLine>& line,
                                                        UploadLedgerIndex::Place place) {
    Step step;
    step.place = place;
    if (!line) {
        return step;
    }
    if (const auto* entry = std::get_if<UploadLedgerEntry>(&line->value)) {
        step.kind = Step::Kind::entry;
        step.entry = UploadLedgerIndex::hashOfEntry(entry->scope, entry->path);
        // An empty capture time counts as none. ledgerLineKeys follows the same rule and must go
        // on doing so, or unlink() would search for a hash that was not the one inserted.
        if (entry->capturedAt && !entry->capturedAt->empty()) {
            step.identity = UploadLedgerIndex::hashOfIdentity(entry->scope, entry->name, *entry->capturedAt);
        }
    } else if (const auto* removed = std::get_if<UploadLedgerLine::Removed>(&line->value)) {
        step.kind = Step::Kind::removal;
        step.entry = UploadLedgerIndex::hashOfEntry(removed->scope, removed->path);
    } else if (const auto* foreign = std::get_if<UploadLedgerLine::Foreign>(&line->value)) {
        step.kind = Step::Kind::foreign;
        step.foreign = foreign->raw;
    } else {
        step.kind = Step::Kind::header;
    }
    return step;
}

// Applies a single step, and must give the same result as applyAll does for many. A kind added
// here needs its case there too.
void UploadLedgerContents::apply(Step step, const UploadLedgerIndex::LineAt& lineAt) {
    using Kind = Step::Kind;
    switch (step.kind) {
    case Kind::header:
        return; // not a data line
    case Kind::invalid:
        ++lines;
        ++invalid;
        return;
    case Kind::entry:
        ++lines;
        index.index(step.entry, step.identity, step.place.offset, lineAt);
        return;
    case Kind::removal:
        ++lines;
        index.unindex(step.entry, step.place.offset, lineAt);
        return;
    case Kind::foreign:
        ++lines;
        foreign.push_back(std::move(step.foreign));
        return;
    case Kind::overlong:
        ++lines;
        ++overlong;
        overlongMayBeLines += step.mayBeLine ? 1 : 0;
        return;
    }
}

namespace {

// What one index step asks of its shard, in a few bytes: the thread that fills the shard reads
// nothing else of the line.
struct ShardStep {
    std::uint64_t entry = 0;
    // Zero is free for this use because hashOf never returns it.
    std::uint64_t identity = 0; // 0: none
    std::uint64_t offset = 0;
    bool removal = false;
};

} // namespace

// The parts must be in file order, and so must the steps within each. Totals are added to what is
// already held, so a later read can continue from an earlier one. `lineAt` is called from several
// threads at once and has to allow that. The texts of foreign steps are moved out of `parts`.
void UploadLedgerContents::applyAll(std::vector<std::vector<Step>>& parts, std::size_t threads,
                                    const UploadLedgerIndex::LineAt& lineAt) {
    using Kind = Step::Kind;
    // At least one, as the count is a divisor below; more threads than shards would leave some
    // without work.
    threads = std::clamp<std::size_t>(threads, 1, UploadLedgerIndex::shardCount);
    // First each part's steps go to the threads of their shards, in file order; then each thread
    // applies its own steps part after part, so the latest line of each entry wins as it does
    // one by one.
    struct Sorted {
        std::vector<std::vector<ShardStep>> byThread;
        std::int64_t lines = 0;
        std::int64_t invalid = 0;
        std::int64_t overlong = 0;
        std::int64_t overlongMayBeLines = 0;
        bool foreign = false;
    };
    std::vector<Sorted> sorted(parts.size());
    onThreads(parts.size(), [&](std::size_t part) {
        // Each worker writes only the slot of its own part, so no lock is needed.
        Sorted& out = sorted[part];
        out.byThread.resize(threads);
        for (auto& steps : out.byThread) {
            // Room for an even share and an eighth more: 8000 steps over 4 threads reserve 2000 +
            // 250 + 16 = 2266.
            steps.reserve(parts[part].size() / threads + parts[part].size() / threads / 8 + 16);
        }
        for (const Step& step : parts[part]) {
            switch (step.kind) {
            case Kind::header:
                break;
            case Kind::entry:
                ++out.lines;
                // A shard belongs to exactly one thread: with 4 threads, shard 6 goes to thread 2.
                // The second pass can then change its shards without locks.
                out.byThread[UploadLedgerIndex::shardOf(step.entry) % threads].push_back(
                    {step.entry, step.identity.value_or(0), step.place.offset, false});
                break;
            case Kind::removal:
                ++out.lines;
                out.byThread[UploadLedgerIndex::shardOf(step.entry) % threads].push_back(
                    {step.entry, 0, step.place.offset, true});
                break;
            case Kind::invalid:
                ++out.lines;
                ++out.invalid;
                break;
            case Kind::foreign:
                ++out.lines;
                // Only noted here; the texts are collected at the end on the calling thread, which
                // keeps them in file order.
                out.foreign = true;
                break;
            case Kind::overlong:
                ++out.lines;
                ++out.overlong;
                out.overlongMayBeLines += step.mayBeLine ? 1 : 0;
                break;
            }
        }
    });
    for (std::size_t part = 0; part < parts.size(); ++part) {
        lines += sorted[part].lines;
        invalid += sorted[part].invalid;
        overlong += sorted[part].overlong;
        overlongMayBeLines += sorted[part].overlongMayBeLines;
    }
    onThreads(threads, [&](std::size_t thread) {
        // The tables are far larger than the cache: a slot fetched a few steps ahead is there
        // when its step comes.
        constexpr std::size_t ahead = 16;
        for (std::size_t part = 0; part < parts.size(); ++part) {
            const auto& steps = sorted[part].byThread[thread];
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (i + ahead < steps.size()) {
                    const ShardStep& coming = steps[i + ahead];
                    // Only a hint: if a table grows before the step comes, the fetch is wasted but
                    // the result is the same.
                    index.prefetch(coming.entry,
                                   coming.identity != 0 ? std::optional(coming.identity) : std::nullopt);
                }
                const ShardStep& step = steps[i];
                if (step.removal) {
                    index.unindex(step.entry, step.offset, lineAt);
                } else {
                    index.index(step.entry, step.identity != 0 ? std::optional(step.identity) : std::nullopt,
                                step.offset, lineAt);
                }
            }
        }
    });
    for (std::size_t part = 0; part < parts.size(); ++part) {
        if (!sorted[part].foreign) {
            continue;
        }
        for (Step& step : parts[part]) {
            if (step.kind == Kind::foreign) {
                foreign.push_back(std::move(step.foreign));
            }
        }
    }
}

void UploadLedgerContents::clear() {
    index.clear();
    foreign.clear();
    lines = 0;
    invalid = 0;
    overlong = 0;
    overlongMayBeLines = 0;
}

namespace {

// Tries the quick reader first and falls back to the full parser for lines it does not take. Both
// ways must produce the hashes stepOf made for the same line, since live() compares them and
// unlink() searches by them.
std::optional<LedgerLineKeys> ledgerLineKeys(std::string_view bytes) {
    std::string key;
    if (const auto fields = UploadLedgerScan::QuickLine(bytes, key).fields()) {
        LedgerLineKeys keys{std::string(fields->scope), std::string(fields->path)};
        keys.entry = UploadLedgerIndex::hashOfEntry(keys.scope, keys.path);
        if (!fields->removal && !fields->capturedAt.empty()) {
            keys.identity = UploadLedgerIndex::hashOfIdentity(keys.scope, fields->name, fields->capturedAt);
        }
        return keys;
    }
    const auto text = UploadLedgerScan::textOf(bytes);
    const auto line = text ? UploadLedgerLine::parse(*text) : std::nullopt;
    if (!line) {
        return std::nullopt;
    }
    if (const auto* entry = std::get_if<UploadLedgerEntry>(&line->value)) {
        LedgerLineKeys keys{entry->scope, entry->path};
        keys.entry = UploadLedgerIndex::hashOfEntry(keys.scope, keys.path);
        if (entry->capturedAt && !entry->capturedAt->empty()) {
            keys.identity = UploadLedgerIndex::hashOfIdentity(keys.scope, entry->name, *entry->capturedAt);
        }
        return keys;
    }
    // A removal has keys too, because unindex() compares its scope and path with the earlier
    // entry's; its identity stays 0.
    if (const auto* removed = std::get_if<UploadLedgerLine::Removed>(&line->value)) {
        LedgerLineKeys keys{removed->scope, removed->path};
        keys.entry = UploadLedgerIndex::hashOfEntry(keys.scope, keys.path);
        return keys;
    }
    return std::nullopt;
}

} // namespace

} // namespace korvane
