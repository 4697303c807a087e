#include "KorvaneHome/upload/UploadLedgerIndex.h"

#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

void UploadLedgerIndex::clear() {
    records_.clear();
    records_.shrink_to_fit();
    free_.clear();
    free_.shrink_to_fit();
    entries_ = {};
    identities_ = {};
}

void UploadLedgerIndex::reserve(std::size_t entries) {
    records_.reserve(entries);
    entries_.reserve(entries);
    identities_.reserve(entries);
}

void UploadLedgerIndex::index(std::uint64_t entry, std::optional<std::uint64_t> identity, Place place,
                              std::int64_t& sequence) {
    // One lookup for the usual new entry; a later line of a known one takes its place as a
    // removal and a new entry would.
    const auto [found, added] = entries_.try_emplace(entry, none);
    if (!added) {
        unindex(entry);
        return index(entry, identity, place, sequence);
    }
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(records_.size());
        records_.emplace_back();
    }
    found->second = slot;
    records_[slot] = Record{identity.value_or(0), ++sequence, place.offset, place.length, none};
    if (!identity) {
        return;
    }
    const auto [list, linked] = identities_.try_emplace(*identity, slot);
    if (linked) {
        return;
    }
    std::uint32_t last = list->second;
    while (records_[last].next != none) {
        last = records_[last].next;
    }
    records_[last].next = slot;
}

void UploadLedgerIndex::unindex(std::uint64_t entry) {
    const auto found = entries_.find(entry);
    if (found == entries_.end()) {
        return;
    }
    const std::uint32_t slot = found->second;
    entries_.erase(found);
    free_.push_back(slot);
    const std::uint64_t identity = records_[slot].identity;
    if (identity == 0) {
        return;
    }
    const auto list = identities_.find(identity);
    if (list == identities_.end()) {
        return;
    }
    if (list->second == slot) {
        if (records_[slot].next == none) {
            identities_.erase(list);
        } else {
            list->second = records_[slot].next;
        }
        return;
    }
    for (std::uint32_t at = list->second; records_[at].next != none; at = records_[at].next) {
        if (records_[at].next == slot) {
            records_[at].next = records_[slot].next;
            return;
        }
    }
}

std::optional<UploadLedgerIndex::Place> UploadLedgerIndex::byEntry(std::uint64_t entry) const {
    const auto found = entries_.find(entry);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    const Record& record = records_[found->second];
    return Place{record.offset, record.length};
}

std::vector<UploadLedgerIndex::Place> UploadLedgerIndex::byIdentity(std::uint64_t identity) const {
    std::vector<Place> places;
    const auto list = identities_.find(identity);
    if (list == identities_.end()) {
        return places;
    }
    for (std::uint32_t at = list->second; at != none; at = records_[at].next) {
        places.push_back({records_[at].offset, records_[at].length});
    }
    return places;
}

std::vector<UploadLedgerIndex::Place> UploadLedgerIndex::liveInOrder() const {
    std::vector<std::uint32_t> slots;
    slots.reserve(entries_.size());
    for (const auto& [key, slot] : entries_) {
        slots.push_back(slot);
    }
    std::sort(slots.begin(), slots.end(),
              [&](std::uint32_t a, std::uint32_t b) { return records_[a].sequence < records_[b].sequence; });
    std::vector<Place> places;
    places.reserve(slots.size());
    for (const std::uint32_t slot : slots) {
        places.push_back({records_[slot].offset, records_[slot].length});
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
        step.entry = UploadLedgerIndex::hashOf(uploadLedgerEntryKey(entry->scope, entry->path));
        if (entry->capturedAt && !entry->capturedAt->empty()) {
            step.identity = UploadLedgerIndex::hashOf(
                uploadLedgerIdentityKey(entry->scope, entry->name, *entry->capturedAt));
        }
    } else if (const auto* removed = std::get_if<UploadLedgerLine::Removed>(&line->value)) {
        step.kind = Step::Kind::removal;
        step.entry = UploadLedgerIndex::hashOf(uploadLedgerEntryKey(removed->scope, removed->path));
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
    }
}

void UploadLedgerContents::clear() {
    index.clear();
    foreign.clear();
    lines = 0;
    invalid = 0;
}

namespace UploadLedgerScan {

namespace {

// Large enough that a read is cheap against the parsing of its lines, small enough to stay
// out of the way of the index it fills.
constexpr std::uint64_t pieceSize = 1 << 20;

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
    explicit QuickLine(std::string_view text)
        : text_(text) {}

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
        if (!literal(",\"size\":") || !number(size) || !literal(",\"mtimeMs\":") || !number(mtimeMs) ||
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
        while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' &&
               static_cast<unsigned char>(text_[run]) >= 0x20) {
            ++run;
        }
        if (run == text_.size() || text_[run] != '"') {
            return false;
        }
        out = text_.substr(at_, run - at_);
        at_ = run + 1;
        return Text::isASCII(out) || Text::isValidUTF8(out);
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > start;
    }
    // The JSON number grammar, read as the full reading reads it.
    bool number(double& value) {
        const std::size_t start = at_;
        literal("-");
        if (!digits()) {
            return false;
        }
        if (literal(".") && !digits()) {
            return false;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!digits()) {
                return false;
            }
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        return ec == std::errc() && ptr == last;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string key_;
};

} // namespace

namespace {

// The steps of the complete lines of a run that ends with a line feed; `offset` is where the run
// lies in the file.
void readRun(std::string_view run, std::uint64_t offset, std::vector<UploadLedgerContents::Step>& steps) {
    std::size_t lineStart = 0;
    for (std::size_t feed; (feed = run.find('\n', lineStart)) != std::string_view::npos;
         lineStart = feed + 1) {
        const std::string_view bytes = run.substr(lineStart, feed - lineStart);
        if (bytes.size() <= UINT32_MAX) {
            const UploadLedgerIndex::Place place{offset + lineStart,
                                                 static_cast<std::uint32_t>(bytes.size())};
            if (auto step = QuickLine(bytes).step(place)) {
                steps.push_back(std::move(*step));
                continue;
            }
        }
        const auto text = textOf(bytes);
        if (!text) {
            continue;
        }
        // No entry is anywhere near 4 GiB long; a line that is cannot be placed, and is read as
        // the invalid line it surely is.
        if (bytes.size() > UINT32_MAX) {
            steps.push_back(UploadLedgerContents::stepOf(std::nullopt, {offset + lineStart, 0}));
            continue;
        }
        const UploadLedgerIndex::Place place{offset + lineStart, static_cast<std::uint32_t>(bytes.size())};
        steps.push_back(UploadLedgerContents::stepOf(UploadLedgerLine::parse(*text), place));
    }
}

// Lines are read on a few threads at once, a part of a round each; the steps then take effect
// in file order. A round is small enough to keep its steps out of the way of the index.
constexpr std::size_t roundParts = 4;

} // namespace

std::uint64_t lines(const POSIX::ReadHandle& file, std::uint64_t from, std::uint64_t to,
                    const std::function<void(UploadLedgerContents::Step)>& each) {
    const std::size_t parts =
        to - from > 4 * pieceSize
            ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, roundParts)
            : 1;
    std::string buffer;         // bytes from `start` on, not yet read as lines
    std::uint64_t start = from; // the file offset of buffer[0]
    std::uint64_t next = from;  // the next byte to read from the file
    std::vector<std::vector<UploadLedgerContents::Step>> steps(parts);
    while (next < to) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(parts * pieceSize, to - next));
        const std::size_t kept = buffer.size();
        buffer.resize(kept + wanted);
        const auto piece =
            POSIX::readBytes(file, static_cast<std::int64_t>(next), static_cast<std::int64_t>(wanted));
        std::copy(piece.begin(), piece.end(), buffer.begin() + static_cast<std::ptrdiff_t>(kept));
        buffer.resize(kept + piece.size());
        if (piece.empty()) {
            break; // the file is shorter than its status said
        }
        next += piece.size();
        const std::size_t lastFeed = buffer.rfind('\n');
        if (lastFeed == std::string::npos) {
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
                        start + bounds[part].first, steps[part]);
            });
        }
        readRun(complete.substr(0, bounds[0].second), start, steps[0]);
        for (auto& helper : helpers) {
            helper.join();
        }
        for (std::size_t part = 0; part < bounds.size(); ++part) {
            for (auto& step : steps[part]) {
                each(std::move(step));
            }
            steps[part].clear();
        }
        buffer.erase(0, complete.size());
        start += complete.size();
    }
    return start - from;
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
