#include "KorvaneHome/upload/UploadLedgerIndex.h"

#include "Concurrency/OnThreads.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <thread>
#include <utility>

namespace korvane {

std::uint64_t UploadLedgerIndex::hashOf(std::string_view key) {
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    // 0 stands for "no identity".
    return hash == 0 ? 1 : hash;
}

namespace {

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

std::size_t UploadLedgerIndex::size() const noexcept {
    std::size_t total = 0;
    for (const Shard& shard : shards_) {
        total += shard.entries.size();
    }
    return total;
}

void UploadLedgerIndex::clear() {
    for (Shard& shard : shards_) {
        shard = Shard{};
    }
}

void UploadLedgerIndex::reserve(std::size_t entries) {
    // A little over an even share, since the hashes do not split exactly evenly.
    const std::size_t share = entries / shardCount + entries / shardCount / 16;
    for (Shard& shard : shards_) {
        shard.records.reserve(share);
        shard.entries.reserve(share);
        shard.identities.reserve(share);
    }
}

void UploadLedgerIndex::index(std::uint64_t entry, std::optional<std::uint64_t> identity, Place place,
                              std::int64_t& sequence) {
    indexAt(entry, identity, place, ++sequence);
}

void UploadLedgerIndex::indexAt(std::uint64_t entry, std::optional<std::uint64_t> identity, Place place,
                                std::int64_t sequence) {
    shards_[shardOf(entry)].index(entry, identity.value_or(0), place, sequence);
}

void UploadLedgerIndex::unindex(std::uint64_t entry) {
    shards_[shardOf(entry)].unindex(entry);
}

void UploadLedgerIndex::Table::reserve(std::size_t count) {
    // At most four slots in five taken, where runs of taken slots stay short.
    std::size_t capacity = 16;
    while (capacity / 5 * 4 < count) {
        capacity *= 2;
    }
    if (capacity > slots_.size()) {
        grow(capacity);
    }
}

void UploadLedgerIndex::Table::grow(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    shift_ = 64 - std::countr_zero(capacity);
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.key == 0) {
            continue;
        }
        std::size_t at = home(slot.key);
        while (slots_[at].key != 0) {
            at = (at + 1) & mask;
        }
        slots_[at] = slot;
    }
}

const std::uint32_t* UploadLedgerIndex::Table::find(std::uint64_t key) const noexcept {
    if (slots_.empty()) {
        return nullptr;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home(key);; at = (at + 1) & mask) {
        if (slots_[at].key == key) {
            return &slots_[at].value;
        }
        if (slots_[at].key == 0) {
            return nullptr;
        }
    }
}

std::uint32_t* UploadLedgerIndex::Table::find(std::uint64_t key) noexcept {
    return const_cast<std::uint32_t*>(std::as_const(*this).find(key));
}

std::pair<std::uint32_t*, bool> UploadLedgerIndex::Table::insert(std::uint64_t key, std::uint32_t value) {
    if ((size_ + 1) > slots_.size() / 5 * 4) {
        grow(std::max<std::size_t>(16, slots_.size() * 2));
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = home(key);
    for (; slots_[at].key != 0; at = (at + 1) & mask) {
        if (slots_[at].key == key) {
            return {&slots_[at].value, false};
        }
    }
    slots_[at] = Slot{key, value};
    ++size_;
    return {&slots_[at].value, true};
}

void UploadLedgerIndex::Table::erase(std::uint64_t key) noexcept {
    if (slots_.empty()) {
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = home(key);
    while (slots_[hole].key != key) {
        if (slots_[hole].key == 0) {
            return;
        }
        hole = (hole + 1) & mask;
    }
    // Later keys of the run move back into the hole where their probe would still find them,
    // so that no marker of a removed key is ever needed.
    for (std::size_t at = (hole + 1) & mask; slots_[at].key != 0; at = (at + 1) & mask) {
        const std::size_t wanted = home(slots_[at].key);
        const bool staysPut = hole <= at ? (wanted > hole && wanted <= at) : (wanted > hole || wanted <= at);
        if (!staysPut) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = Slot{};
    --size_;
}

void UploadLedgerIndex::Table::prefetch(std::uint64_t key) const noexcept {
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[home(key)], 1);
    }
}

void UploadLedgerIndex::prefetch(std::uint64_t entry, std::optional<std::uint64_t> identity) const noexcept {
    const Shard& shard = shards_[shardOf(entry)];
    shard.entries.prefetch(entry);
    if (identity) {
        shard.identities.prefetch(*identity);
    }
}

void UploadLedgerIndex::Shard::index(std::uint64_t entry, std::uint64_t identity, Place place,
                                     std::int64_t sequence) {
    // One lookup for the usual new entry; a later line of a known one takes its place as a
    // removal and a new entry would.
    auto [found, added] = entries.insert(entry, none);
    if (!added) {
        unindex(entry);
        found = entries.insert(entry, none).first;
    }
    std::uint32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(records.size());
        records.emplace_back();
    }
    *found = slot;
    records[slot] = Record{identity, sequence, place.offset, place.length, none};
    if (identity == 0) {
        return;
    }
    const auto [list, linked] = identities.insert(identity, slot);
    if (linked) {
        return;
    }
    std::uint32_t last = *list;
    while (records[last].next != none) {
        last = records[last].next;
    }
    records[last].next = slot;
}

void UploadLedgerIndex::Shard::unindex(std::uint64_t entry) {
    const std::uint32_t* found = entries.find(entry);
    if (!found) {
        return;
    }
    const std::uint32_t slot = *found;
    entries.erase(entry);
    free.push_back(slot);
    const std::uint64_t identity = records[slot].identity;
    if (identity == 0) {
        return;
    }
    std::uint32_t* list = identities.find(identity);
    if (!list) {
        return;
    }
    if (*list == slot) {
        if (records[slot].next == none) {
            identities.erase(identity);
        } else {
            *list = records[slot].next;
        }
        return;
    }
    for (std::uint32_t at = *list; records[at].next != none; at = records[at].next) {
        if (records[at].next == slot) {
            records[at].next = records[slot].next;
            return;
        }
    }
}

std::optional<UploadLedgerIndex::Place> UploadLedgerIndex::byEntry(std::uint64_t entry) const {
    const Shard& shard = shards_[shardOf(entry)];
    const std::uint32_t* found = shard.entries.find(entry);
    if (!found) {
        return std::nullopt;
    }
    const Record& record = shard.records[*found];
    return Place{record.offset, record.length};
}

std::vector<UploadLedgerIndex::Place> UploadLedgerIndex::byIdentity(std::uint64_t identity) const {
    // Each shard links its own entries in order; across shards the sequence numbers tell it.
    std::vector<std::pair<std::int64_t, Place>> linked;
    for (const Shard& shard : shards_) {
        const std::uint32_t* list = shard.identities.find(identity);
        if (!list) {
            continue;
        }
        for (std::uint32_t at = *list; at != none; at = shard.records[at].next) {
            const Record& record = shard.records[at];
            linked.emplace_back(record.sequence, Place{record.offset, record.length});
        }
    }
    std::sort(linked.begin(), linked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Place> places;
    places.reserve(linked.size());
    for (const auto& [sequence, place] : linked) {
        places.push_back(place);
    }
    return places;
}

std::vector<UploadLedgerIndex::Place> UploadLedgerIndex::liveInOrder() const {
    std::vector<const Record*> live;
    live.reserve(size());
    for (const Shard& shard : shards_) {
        shard.entries.forEach([&](std::uint32_t slot) { live.push_back(&shard.records[slot]); });
    }
    std::sort(live.begin(), live.end(),
              [](const Record* a, const Record* b) { return a->sequence < b->sequence; });
    std::vector<Place> places;
    places.reserve(live.size());
    for (const Record* record : live) {
        places.push_back({record->offset, record->length});
    }
    return places;
}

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

void UploadLedgerContents::apply(Step step, std::int64_t& sequence) {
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
        index.index(step.entry, step.identity, step.place, sequence);
        return;
    case Kind::removal:
        ++lines;
        index.unindex(step.entry);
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
    std::uint64_t identity = 0; // 0: none
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t ordinal = 0; // the entry's count in its part, from 1; 0 for a removal
};

} // namespace

void UploadLedgerContents::applyAll(std::vector<std::vector<Step>>& parts, std::int64_t& sequence,
                                    std::size_t threads) {
    using Kind = Step::Kind;
    threads = std::clamp<std::size_t>(threads, 1, UploadLedgerIndex::shardCount);
    // First each part's steps go to the threads of their shards, in file order, with their
    // place among the part's entries; then each thread applies its own steps part after part,
    // so the latest line of each entry wins as it does one by one, and every entry takes the
    // sequence number it would have taken there.
    struct Sorted {
        std::vector<std::vector<ShardStep>> byThread;
        std::int64_t entries = 0;
        std::int64_t lines = 0;
        std::int64_t invalid = 0;
        std::int64_t overlong = 0;
        std::int64_t overlongMayBeLines = 0;
        bool foreign = false;
    };
    std::vector<Sorted> sorted(parts.size());
    onThreads(parts.size(), [&](std::size_t part) {
        Sorted& out = sorted[part];
        out.byThread.resize(threads);
        for (auto& steps : out.byThread) {
            steps.reserve(parts[part].size() / threads + parts[part].size() / threads / 8 + 16);
        }
        for (const Step& step : parts[part]) {
            switch (step.kind) {
            case Kind::header:
                break;
            case Kind::entry:
                ++out.entries;
                ++out.lines;
                out.byThread[UploadLedgerIndex::shardOf(step.entry) % threads].push_back(
                    {step.entry, step.identity.value_or(0), step.place.offset, step.place.length,
                     static_cast<std::uint32_t>(out.entries)});
                break;
            case Kind::removal:
                ++out.lines;
                out.byThread[UploadLedgerIndex::shardOf(step.entry) % threads].push_back({step.entry});
                break;
            case Kind::invalid:
                ++out.lines;
                ++out.invalid;
                break;
            case Kind::foreign:
                ++out.lines;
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
    std::vector<std::int64_t> base(parts.size());
    for (std::size_t part = 0; part < parts.size(); ++part) {
        base[part] = sequence;
        sequence += sorted[part].entries;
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
                    index.prefetch(coming.entry,
                                   coming.identity != 0 ? std::optional(coming.identity) : std::nullopt);
                }
                const ShardStep& step = steps[i];
                if (step.ordinal == 0) {
                    index.unindex(step.entry);
                } else {
                    index.indexAt(step.entry,
                                  step.identity != 0 ? std::optional(step.identity) : std::nullopt,
                                  {step.offset, step.length}, base[part] + step.ordinal);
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

namespace UploadLedgerScan {

namespace {

// What one thread reads and parses of a round: large enough that a read is cheap against the
// parsing of its lines and that the threads seldom wait for each other (on a busy machine each
// round waits for the slowest), small enough to stay out of the way of the index it fills.
constexpr std::uint64_t smallestPiece = 1 << 20;
constexpr std::uint64_t largestPiece = 4 << 20;

// The line's text as the format reads it: nothing for a blank line. Repairing never turns a
// byte into a line feed nor a line feed into anything else, so repairing one line repairs it as
// repairing the whole run would.
std::optional<std::string> textOf(std::string_view bytes) {
    // The usual line, ASCII from its brace to its brace, is its own text.
    const auto plain = [](char c) { return c > 0x20 && c < 0x7f; };
    if (!bytes.empty() && plain(bytes.front()) && plain(bytes.back()) && Text::isASCII(bytes)) {
        return std::string(bytes);
    }
    std::string text = Text::repairedUTF8(bytes);
    const std::string_view piece = trimECMAScriptWhiteSpace(text);
    if (piece.empty()) {
        return std::nullopt;
    }
    if (piece.size() != text.size()) {
        return std::string(piece);
    }
    return text;
}

// The lines this program writes, and the command-line tool with it, have one form: compact JSON
// with the keys in a fixed order, from brace to brace with nothing to trim. Read in that form alone, a line
// is indexed without building its JSON value, which is most of the time a million lines take; a line in any
// other form, or one that breaks a rule, goes to the full reading, which decides as always.
class QuickLine {
public:
    // `key` is room for the keys as they are hashed, kept from line to line.
    QuickLine(std::string_view text, std::string& key)
        : text_(text)
        , key_(key) {}

    std::optional<UploadLedgerContents::Step> step(UploadLedgerIndex::Place place) {
        using Step = UploadLedgerContents::Step;
        std::string_view scope, path, at;
        if (!literal("{\"v\":1,\"scope\":") || !string(scope) || !literal(",\"path\":") || !string(path) ||
            scope.empty() || path.empty()) {
            return std::nullopt;
        }
        Step step;
        step.place = place;
        if (literal(",\"removed\":true,\"at\":")) {
            if (!string(at) || !end()) {
                return std::nullopt;
            }
            step.kind = Step::Kind::removal;
            step.entry = hash({scope, path});
            return step;
        }
        double size = 0, mtimeMs = 0;
        std::string_view name, capturedAt;
        if (!literal(",\"size\":") || !number(size) || !literal(",\"mtimeMs\":") || !number(mtimeMs, true) ||
            !literal(",\"name\":") || !string(name)) {
            return std::nullopt;
        }
        const bool captured = literal(",\"capturedAt\":");
        if (captured && (!string(capturedAt) || capturedAt.empty())) {
            return std::nullopt;
        }
        if (literal(",\"imageId\":")) {
            double id = 0;
            if (!number(id) || id != std::trunc(id) || id <= 0 || id > 9007199254740991.0) {
                return std::nullopt;
            }
        }
        std::string_view ack, source;
        if (!literal(",\"ack\":") || !string(ack) || !literal(",\"source\":") || !string(source) ||
            !literal(",\"at\":") || !string(at) || !end()) {
            return std::nullopt;
        }
        if (!std::isfinite(size) || size < 0 || !std::isfinite(mtimeMs) || name.empty() ||
            (ack != "server" && ack != "transfer") || (source != "upload" && source != "remote")) {
            return std::nullopt;
        }
        step.kind = Step::Kind::entry;
        step.entry = hash({scope, path});
        if (captured) {
            step.identity = hash({scope, name, capturedAt});
        }
        return step;
    }

private:
    // The keys of uploadLedgerEntryKey and uploadLedgerIdentityKey, hashed.
    std::uint64_t hash(std::initializer_list<std::string_view> parts) {
        key_.clear();
        bool first = true;
        for (const std::string_view part : parts) {
            if (!std::exchange(first, false)) {
                key_.push_back('\0');
            }
            key_.append(part);
        }
        return UploadLedgerIndex::hashOf(key_);
    }

    bool literal(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }
    bool end() { return literal("}") && at_ == text_.size(); }

    // A string without escapes, read in place; one with escapes is left to the full reading. The
    // line is read before any repair, so text outside ASCII must be well-formed UTF-8 already.
    bool string(std::string_view& out) {
        if (!literal("\"")) {
            return false;
        }
        std::size_t run = at_;
        // Eight bytes at a time over plain ASCII text, which is nearly every string of a real
        // ledger; the first word holding anything else goes on byte by byte.
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        const auto anyZero = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
        while (run + 8 <= text_.size()) {
            std::uint64_t word;
            std::memcpy(&word, text_.data() + run, sizeof word);
            if ((anyZero(word ^ (ones * '"')) | anyZero(word ^ (ones * '\\')) |
                 ((word - ones * 0x20) & ~word & highs) | (word & highs)) != 0) {
                break;
            }
            run += 8;
        }
        bool ascii = true;
        while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' &&
               static_cast<unsigned char>(text_[run]) >= 0x20) {
            ascii = ascii && static_cast<unsigned char>(text_[run]) < 0x80;
            ++run;
        }
        if (run == text_.size() || text_[run] != '"') {
            return false;
        }
        out = text_.substr(at_, run - at_);
        at_ = run + 1;
        return ascii || Text::isValidUTF8(out);
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > start;
    }
    // The JSON number grammar, read as the full reading reads it. Where only whether the number is
    // finite counts, one without an exponent and of at most 300 digits is, and its value is not
    // worked out (0 stands for it).
    bool number(double& value, bool finiteIsEnough = false) {
        const std::size_t start = at_;
        const bool negative = literal("-");
        const std::size_t whole = at_;
        if (!digits()) {
            return false;
        }
        const std::size_t wholeEnd = at_;
        bool plain = true;
        if (literal(".")) {
            plain = false;
            if (!digits()) {
                return false;
            }
        }
        const bool exponent = at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E');
        if (exponent) {
            plain = false;
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!digits()) {
                return false;
            }
        }
        if (finiteIsEnough && !exponent && at_ - start <= 300) {
            value = 0;
            return true;
        }
        // Sizes and ids are whole numbers well inside a double's exact range: counted directly,
        // they are the very value the general conversion gives.
        if (plain && wholeEnd - whole <= 15) {
            std::uint64_t count = 0;
            for (std::size_t at = whole; at < wholeEnd; ++at) {
                count = count * 10 + static_cast<std::uint64_t>(text_[at] - '0');
            }
            value = negative ? -static_cast<double>(count) : static_cast<double>(count);
            return true;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        return ec == std::errc() && ptr == last;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string& key_;
};

} // namespace

namespace {

// A line over the limit, looked at a stretch at a time as it passes, never held: whether it is
// blank (skipped uncounted, as a blank line is), and whether it holds a control character that no
// reading of the format lets through anywhere in a line, so that no reader takes it for a line.
// Only one that might be a line to another reader keeps a rewrite from dropping it.
class OverlongLine {
public:
    void feed(std::string_view bytes) {
        // A sparse file's zeros settle both at the first byte; the rest of its gigabyte is then
        // only searched for its line feed.
        constexpr std::size_t stretch = 4096;
        for (std::size_t at = 0; at < bytes.size() && !(printed_ && impossible_); at += stretch) {
            bool printed = false;
            bool impossible = false;
            for (const char c : bytes.substr(at, stretch)) {
                const auto byte = static_cast<unsigned char>(c);
                const bool space =
                    byte == ' ' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f';
                printed |= !space;
                impossible |= byte < 0x20 && !space;
            }
            printed_ |= printed;
            impossible_ |= impossible;
        }
    }

    std::optional<UploadLedgerContents::Step> step(std::uint64_t offset) const {
        if (!printed_) {
            return std::nullopt;
        }
        UploadLedgerContents::Step step;
        step.kind = UploadLedgerContents::Step::Kind::overlong;
        step.mayBeLine = !impossible_;
        step.place = {offset, 0};
        return step;
    }

private:
    bool printed_ = false;
    bool impossible_ = false;
};

// The steps of the complete lines of a run that ends with a line feed; `offset` is where the run
// lies in the file.
void readRun(std::string_view run, std::uint64_t offset, std::size_t longestLine,
             std::vector<UploadLedgerContents::Step>& steps) {
    std::string key;
    std::size_t lineStart = 0;
    for (std::size_t feed; (feed = run.find('\n', lineStart)) != std::string_view::npos;
         lineStart = feed + 1) {
        const std::string_view bytes = run.substr(lineStart, feed - lineStart);
        if (bytes.size() > longestLine) {
            OverlongLine overlong;
            overlong.feed(bytes);
            if (auto step = overlong.step(offset + lineStart)) {
                steps.push_back(std::move(*step));
            }
            continue;
        }
        const UploadLedgerIndex::Place place{offset + lineStart, static_cast<std::uint32_t>(bytes.size())};
        if (auto step = QuickLine(bytes, key).step(place)) {
            steps.push_back(std::move(*step));
            continue;
        }
        const auto text = textOf(bytes);
        if (!text) {
            continue;
        }
        steps.push_back(UploadLedgerContents::stepOf(UploadLedgerLine::parse(*text), place));
    }
}

// Lines are read on a few threads at once, a part of a round each; the steps then take effect
// in file order. A round is small enough to keep its steps out of the way of the index.
constexpr std::size_t roundParts = 4;

// A round's bytes, a piece on each thread: copying out of the page cache is a good share of the
// time a large read takes. The result is the count read, short only at the end of the file.
std::size_t readPieces(const POSIX::ReadHandle& file, std::uint64_t offset, char* data, std::size_t length,
                       std::size_t pieceSize) {
    const std::size_t pieces = (length + pieceSize - 1) / pieceSize;
    std::vector<std::size_t> got(pieces, 0);
    std::vector<std::exception_ptr> failures(pieces);
    const auto read = [&](std::size_t piece) {
        const std::size_t from = piece * pieceSize;
        try {
            got[piece] = POSIX::readAt(file, static_cast<std::int64_t>(offset + from), data + from,
                                       std::min<std::size_t>(pieceSize, length - from));
        } catch (...) {
            failures[piece] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t piece = 1; piece < pieces; ++piece) {
        helpers.emplace_back(read, piece);
    }
    read(0);
    for (auto& helper : helpers) {
        helper.join();
    }
    // Up to the first piece that failed or came short: past it the file ended as it was read.
    std::size_t total = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        if (failures[piece]) {
            std::rethrow_exception(failures[piece]);
        }
        total += got[piece];
        if (got[piece] < std::min<std::size_t>(pieceSize, length - piece * pieceSize)) {
            break;
        }
    }
    return total;
}

} // namespace

std::uint64_t lines(const POSIX::ReadHandle& file, std::uint64_t from, std::uint64_t to,
                    const std::function<void(std::vector<std::vector<UploadLedgerContents::Step>>& parts,
                                             std::size_t threads)>& each,
                    std::size_t longestLine) {
    // A place's length has 32 bits.
    longestLine = std::clamp<std::size_t>(longestLine, 1, UINT32_MAX);
    const std::size_t parts =
        to - from > 4 * smallestPiece
            ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, roundParts)
            : 1;
    const auto pieceSize =
        static_cast<std::size_t>(std::clamp<std::uint64_t>((to - from) / 64, smallestPiece, largestPiece));
    // One buffer for the whole read: the bytes from `start` on not yet read as lines are its
    // first `held`, and each read goes straight in after them. It never holds more than a line's
    // limit and a round: a line that outgrows the limit is passed over as it is read.
    std::string buffer;
    std::size_t held = 0;
    std::uint64_t start = from; // the file offset of buffer[0]
    std::uint64_t next = from;  // the next byte to read from the file
    std::vector<std::vector<UploadLedgerContents::Step>> steps(parts);
    // The overlong line being passed over, and where it began.
    std::optional<OverlongLine> passing;
    std::uint64_t passingFrom = 0;
    while (next < to) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(parts * pieceSize, to - next));
        if (buffer.size() < held + wanted) {
            buffer.resize(held + wanted);
        }
        const std::size_t got = readPieces(file, next, buffer.data() + held, wanted, pieceSize);
        if (got == 0) {
            break; // the file is shorter than its status said
        }
        held += got;
        next += got;
        if (passing) {
            const std::size_t feed = std::string_view(buffer.data(), held).find('\n');
            if (feed == std::string_view::npos) {
                passing->feed(std::string_view(buffer.data(), held));
                start += held;
                held = 0;
                continue;
            }
            passing->feed(std::string_view(buffer.data(), feed));
            // It takes effect before the lines after it, which go to the first part too.
            if (auto step = passing->step(passingFrom)) {
                steps[0].push_back(std::move(*step));
            }
            passing.reset();
            std::memmove(buffer.data(), buffer.data() + feed + 1, held - feed - 1);
            held -= feed + 1;
            start += feed + 1;
        }
        const std::size_t lastFeed = std::string_view(buffer.data(), held).rfind('\n');
        if (lastFeed == std::string_view::npos) {
            if (held > longestLine) {
                passing.emplace();
                passingFrom = start;
                passing->feed(std::string_view(buffer.data(), held));
                start += held;
                held = 0;
            }
            continue;
        }
        const std::string_view complete(buffer.data(), lastFeed + 1);
        // Each part ends with a line feed: split after the first one past an even share.
        std::vector<std::pair<std::size_t, std::size_t>> bounds;
        for (std::size_t begin = 0; begin < complete.size();) {
            std::size_t end = complete.size();
            if (bounds.size() + 1 < parts) {
                const std::size_t share = begin + complete.size() / parts;
                const std::size_t feed =
                    share < complete.size() ? complete.find('\n', share) : std::string_view::npos;
                end = feed == std::string_view::npos ? complete.size() : feed + 1;
            }
            bounds.emplace_back(begin, end);
            begin = end;
        }
        std::vector<std::thread> helpers;
        for (std::size_t part = 1; part < bounds.size(); ++part) {
            helpers.emplace_back([&, part] {
                readRun(complete.substr(bounds[part].first, bounds[part].second - bounds[part].first),
                        start + bounds[part].first, longestLine, steps[part]);
            });
        }
        readRun(complete.substr(0, bounds[0].second), start, longestLine, steps[0]);
        for (auto& helper : helpers) {
            helper.join();
        }
        each(steps, bounds.size());
        for (auto& part : steps) {
            part.clear();
        }
        const std::size_t used = complete.size();
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
        start += used;
    }
    if (!steps[0].empty()) {
        // An overlong line that ended the complete lines.
        each(steps, 1);
    }
    // A line passed over up to the end of the file is not complete yet: it is read again, as a
    // whole line, once its line feed is there.
    return (passing ? passingFrom : start) - from;
}

std::optional<UploadLedgerLine> lineAt(const POSIX::ReadHandle& file, UploadLedgerIndex::Place place) {
    try {
        const auto bytes = POSIX::readBytes(file, static_cast<std::int64_t>(place.offset),
                                            static_cast<std::int64_t>(place.length));
        if (bytes.size() != place.length) {
            return std::nullopt;
        }
        const auto text = textOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!text) {
            return std::nullopt;
        }
        return UploadLedgerLine::parse(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace UploadLedgerScan

} // namespace korvane
