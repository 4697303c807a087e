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

namespace {

// What the index reads back of a line to tell two keys apart: the key's parts as the line holds
// them, decoded, and the hashes of its keys as the reading of the line made them.
struct LedgerLineKeys {
    std::string scope;
    std::string path;
    std::uint64_t entry = 0;
    std::uint64_t identity = 0; // 0: none
};

// Nothing for a line that is neither an entry nor a removal. Defined with the reading of lines.
std::optional<LedgerLineKeys> ledgerLineKeys(std::string_view bytes);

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

void UploadLedgerIndex::reserve(std::size_t entries, std::size_t identities) {
    // A little over an even share, since the hashes do not split exactly evenly.
    const auto share = [](std::size_t count) { return count / shardCount + count / shardCount / 16; };
    for (Shard& shard : shards_) {
        shard.entries.reserve(share(entries));
        shard.identities.reserve(share(identities));
    }
}

void UploadLedgerIndex::index(std::uint64_t entry, std::optional<std::uint64_t> identity,
                              std::uint64_t offset, const LineAt& lineAt) {
    shards_[shardOf(entry)].index(entry, identity.value_or(0), offset, lineAt);
}

void UploadLedgerIndex::unindex(std::uint64_t entry, std::uint64_t offset, const LineAt& lineAt) {
    shards_[shardOf(entry)].unindex(entry, offset, lineAt);
}

void UploadLedgerIndex::Table::reserve(std::size_t count) {
    // At most four slots in five taken, where runs of taken slots stay short.
    const std::size_t capacity = count + count / 4 + 16;
    if (capacity > slots_.size()) {
        grow(capacity);
    }
}

void UploadLedgerIndex::Table::grow(std::size_t capacity) {
    std::vector<std::uint64_t> old = std::exchange(slots_, std::vector<std::uint64_t>(capacity));
    for (const std::uint64_t word : old) {
        if (word == 0) {
            continue;
        }
        std::size_t at = home(keyOf(word));
        while (slots_[at] != 0) {
            at = after(at);
        }
        slots_[at] = word;
    }
}

void UploadLedgerIndex::Table::insert(std::uint32_t key, std::uint64_t offset) {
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

void UploadLedgerIndex::Table::replace(std::size_t slot, std::uint64_t offset) noexcept {
    slots_[slot] = wordOf(keyOf(slots_[slot]), offset);
}

void UploadLedgerIndex::Table::erase(std::size_t slot) noexcept {
    // Later words of the run move back into the hole where their probe would still find them,
    // so that no marker of a removed word is ever needed.
    std::size_t hole = slot;
    for (std::size_t at = after(hole); slots_[at] != 0; at = after(at)) {
        const std::size_t wanted = home(keyOf(slots_[at]));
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
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[home(key)], 1);
    }
}

void UploadLedgerIndex::prefetch(std::uint64_t entry, std::optional<std::uint64_t> identity) const noexcept {
    const Shard& shard = shards_[shardOf(entry)];
    shard.entries.prefetch(keyIn(entry));
    if (identity) {
        shard.identities.prefetch(keyIn(*identity));
    }
}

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
        unlink(earlier->identity, earlier->offset);
        entries.replace(earlier->slot, offset);
    } else {
        entries.insert(keyIn(entry), offset);
    }
    if (identity != 0) {
        identities.insert(keyIn(identity), offset);
    }
}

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
    if (const auto slot =
            identities.findOf(keyIn(identity), [&](std::uint64_t linked) { return linked == offset; })) {
        identities.erase(*slot);
    }
}

std::vector<std::uint64_t> UploadLedgerIndex::byEntry(std::uint64_t entry) const {
    std::vector<std::uint64_t> offsets;
    shards_[shardOf(entry)].entries.findOf(keyIn(entry), [&](std::uint64_t offset) {
        offsets.push_back(offset);
        return false;
    });
    return offsets;
}

bool UploadLedgerIndex::holds(std::uint64_t entry, std::uint64_t offset) const {
    return shards_[shardOf(entry)]
        .entries.findOf(keyIn(entry), [&](std::uint64_t live) { return live == offset; })
        .has_value();
}

std::vector<std::uint64_t> UploadLedgerIndex::byIdentity(std::uint64_t identity) const {
    // Each shard holds the identities of its own entries; an entry's line is where it was linked.
    std::vector<std::uint64_t> offsets;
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
    std::uint64_t identity = 0; // 0: none
    std::uint64_t offset = 0;
    bool removal = false;
};

} // namespace

void UploadLedgerContents::applyAll(std::vector<std::vector<Step>>& parts, std::size_t threads,
                                    const UploadLedgerIndex::LineAt& lineAt) {
    using Kind = Step::Kind;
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
                ++out.lines;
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

    // The strings of a line in that form, each as it stands in the line.
    struct Fields {
        bool removal = false;
        std::string_view scope, path, name, capturedAt; // capturedAt empty: none
    };

    std::optional<Fields> fields() {
        Fields fields;
        std::string_view at;
        if (!literal("{\"v\":1,\"scope\":") || !string(fields.scope) || !literal(",\"path\":") ||
            !string(fields.path) || fields.scope.empty() || fields.path.empty()) {
            return std::nullopt;
        }
        if (literal(",\"removed\":true,\"at\":")) {
            if (!string(at) || !end()) {
                return std::nullopt;
            }
            fields.removal = true;
            return fields;
        }
        double size = 0, mtimeMs = 0;
        if (!literal(",\"size\":") || !number(size) || !literal(",\"mtimeMs\":") || !number(mtimeMs, true) ||
            !literal(",\"name\":") || !string(fields.name)) {
            return std::nullopt;
        }
        const bool captured = literal(",\"capturedAt\":");
        if (captured && (!string(fields.capturedAt) || fields.capturedAt.empty())) {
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
        if (!std::isfinite(size) || size < 0 || !std::isfinite(mtimeMs) || fields.name.empty() ||
            (ack != "server" && ack != "transfer") || (source != "upload" && source != "remote")) {
            return std::nullopt;
        }
        return fields;
    }

    std::optional<UploadLedgerContents::Step> step(UploadLedgerIndex::Place place) {
        using Step = UploadLedgerContents::Step;
        const auto read = fields();
        if (!read) {
            return std::nullopt;
        }
        Step step;
        step.place = place;
        step.kind = read->removal ? Step::Kind::removal : Step::Kind::entry;
        step.entry = hash({read->scope, read->path});
        if (!read->capturedAt.empty()) {
            step.identity = hash({read->scope, read->name, read->capturedAt});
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

std::uint64_t
lines(const POSIX::ReadHandle& file, std::uint64_t from, std::uint64_t to,
      const std::function<void(std::vector<std::vector<UploadLedgerContents::Step>>& parts,
                               std::size_t threads, std::string_view round, std::uint64_t roundOffset)>& each,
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
        each(steps, bounds.size(), complete, start);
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
        each(steps, 1, {}, start);
    }
    // A line passed over up to the end of the file is not complete yet: it is read again, as a
    // whole line, once its line feed is there.
    return (passing ? passingFrom : start) - from;
}

std::optional<std::string> lineTextAt(const POSIX::ReadHandle& file, std::uint64_t offset,
                                      std::size_t longestLine) {
    // A real line is a few hundred bytes: one read nearly always takes it whole.
    std::string text;
    std::size_t wanted = 1024;
    try {
        while (true) {
            const std::size_t had = text.size();
            text.resize(had + wanted);
            const std::size_t got =
                POSIX::readAt(file, static_cast<std::int64_t>(offset + had), text.data() + had, wanted);
            text.resize(had + got);
            if (const std::size_t feed = text.find('\n', had); feed != std::string::npos) {
                text.resize(feed);
                return text;
            }
            if (got < wanted || text.size() > longestLine) {
                return std::nullopt;
            }
            wanted = std::min<std::size_t>(wanted * 4, longestLine + 1);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<UploadLedgerLine> lineAt(const POSIX::ReadHandle& file, std::uint64_t offset,
                                       std::size_t longestLine) {
    const auto bytes = lineTextAt(file, offset, longestLine);
    if (!bytes) {
        return std::nullopt;
    }
    const auto text = textOf(*bytes);
    if (!text) {
        return std::nullopt;
    }
    return UploadLedgerLine::parse(*text);
}

} // namespace UploadLedgerScan

namespace {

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
    if (const auto* removed = std::get_if<UploadLedgerLine::Removed>(&line->value)) {
        LedgerLineKeys keys{removed->scope, removed->path};
        keys.entry = UploadLedgerIndex::hashOfEntry(keys.scope, keys.path);
        return keys;
    }
    return std::nullopt;
}

} // namespace

} // namespace korvane
