/*
 * Turns one ledger line into an index step in a single pass from left to right, and prepares the
 * text of lines that need the full reading. `step` calls `fields`, which moves the shared cursor
 * `at_` through `literal`, `string` and `number`, then hashes the strings found. The cursor is
 * never reset, so a QuickLine reads its line once. The views in `Fields` point into the caller's
 * text and must not outlive it.
 */
#include "KorvaneHome/upload/UploadLedgerQuickLine.h"

#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace korvane::UploadLedgerScan {

std::optional<std::string> textOf(std::string_view bytes) {
    // The usual line, ASCII from its brace to its brace, is its own text.
    const auto plain = [](char c) { return c > 0x20 && c < 0x7f; };
    if (!bytes.empty() && plain(bytes.front()) && plain(bytes.back()) && Text::isASCII(bytes)) {
        return std::string(bytes);
    }
    // Repair comes before trimming, so the trim sees well-formed text. `piece` is a view into
    // `text`, hence the copy when it is shorter.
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

std::optional<QuickLine::Fields> QuickLine::fields() {
    Fields fields;
    std::string_view at;
    if (!literal("{\"v\":1,\"scope\":") || !string(fields.scope) || !literal(",\"path\":") ||
        !string(fields.path) || fields.scope.empty() || fields.path.empty()) {
        return std::nullopt;
    }
    // A `literal` that doesn't match leaves the cursor where it was, so this can be tried first
    // and the entry form read from the same place.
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
    // A `capturedAt` that is present but empty is refused, which lets an empty view mean that the
    // key was absent.
    if (captured && (!string(fields.capturedAt) || fields.capturedAt.empty())) {
        return std::nullopt;
    }
    if (literal(",\"imageId\":")) {
        double id = 0;
        // The bound is 2^53 - 1. The id is only checked, not kept.
        if (!number(id) || id != std::trunc(id) || id <= 0 || id > 9007199254740991.0) {
            return std::nullopt;
        }
    }
    std::string_view ack, source;
    if (!literal(",\"ack\":") || !string(ack) || !literal(",\"source\":") || !string(source) ||
        !literal(",\"at\":") || !string(at) || !end()) {
        return std::nullopt;
    }
    // An `mtimeMs` whose value was not worked out is 0 here and passes as finite. A size of -0
    // passes too, since it is not less than 0.
    if (!std::isfinite(size) || size < 0 || !std::isfinite(mtimeMs) || fields.name.empty() ||
        (ack != "server" && ack != "transfer") || (source != "upload" && source != "remote")) {
        return std::nullopt;
    }
    return fields;
}

std::optional<UploadLedgerContents::Step> QuickLine::step(UploadLedgerIndex::Place place) {
    using Step = UploadLedgerContents::Step;
    const auto read = fields();
    if (!read) {
        return std::nullopt;
    }
    Step step;
    step.place = place;
    step.kind = read->removal ? Step::Kind::removal : Step::Kind::entry;
    // Removals and entries hash the same two strings, so both lead to the same key for one file.
    step.entry = hash({read->scope, read->path});
    if (!read->capturedAt.empty()) {
        step.identity = hash({read->scope, read->name, read->capturedAt});
    }
    return step;
}

std::uint64_t QuickLine::hash(std::initializer_list<std::string_view> parts) {
    key_.clear();
    bool first = true;
    for (const std::string_view part : parts) {
        if (!std::exchange(first, false)) {
            // The separator keeps {"ab", "c"} apart from {"a", "bc"}. It can't occur inside a
            // part, because `string` refuses bytes below 0x20.
            key_.push_back('\0');
        }
        key_.append(part);
    }
    return UploadLedgerIndex::hashOf(key_);
}

bool QuickLine::literal(std::string_view expected) {
    // `substr` shortens at the end of the text, so a line cut off early simply compares unequal.
    if (text_.substr(at_, expected.size()) != expected) {
        return false;
    }
    at_ += expected.size();
    return true;
}

bool QuickLine::end() {
    return literal("}") && at_ == text_.size();
}

bool QuickLine::string(std::string_view& out) {
    if (!literal("\"")) {
        return false;
    }
    std::size_t run = at_;
    // Eight bytes at a time over plain ASCII text, which is nearly every string of a real
    // ledger; the first word holding anything else goes on byte by byte.
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    // Nonzero exactly when some byte of the word is zero: 0x00 - 1 borrows and sets the high bit,
    // which `~word` lets through.
    const auto anyZero = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
    while (run + 8 <= text_.size()) {
        std::uint64_t word;
        std::memcpy(&word, text_.data() + run, sizeof word);
        // XOR turns a matching byte into zero, as 0x22 ^ 0x22 does for a quote. The other two
        // terms catch control characters and bytes from 0x80 up. Only whether a bit is set
        // matters, so byte order doesn't.
        if ((anyZero(word ^ (ones * '"')) | anyZero(word ^ (ones * '\\')) |
             ((word - ones * 0x20) & ~word & highs) | (word & highs)) != 0) {
            break;
        }
        run += 8;
    }
    // Starts true because every word skipped above was pure ASCII.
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

bool QuickLine::digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
        ++at_;
    }
    return at_ > start;
}

bool QuickLine::number(double& value, bool finiteIsEnough) {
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
    // A value out of range, such as 1e400, fails here and sends the line to the full reading.
    return ec == std::errc() && ptr == last;
}

} // namespace korvane::UploadLedgerScan
