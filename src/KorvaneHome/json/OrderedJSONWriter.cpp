#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/json/OrderedJSONStringScan.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvane {

// ---- Writing ----

namespace {

// Every integer of magnitude below 2^53 is a double, so the shortest text that reads back as
// such a value is the integer itself: these skip the scientific round trip. -0 lands here
// too and is written as "0", as JSON.stringify writes it. NaN fails both comparisons.
bool exactInteger(double value, std::int64_t& integer) {
    constexpr double limit = 9007199254740992.0; // 2^53
    if (!(value > -limit && value < limit)) {
        return false;
    }
    integer = static_cast<std::int64_t>(value);
    return static_cast<double>(integer) == value;
}

// The longest number text: a sign, "0.", five zeros and 17 digits (an integer's sign and 19
// digits fit too).
constexpr std::size_t longestNumberText = 25;

// Writes the number text at `out`, at most longestNumberText bytes, and returns its end.
char* writeNumber(char* out, double value) {
    std::int64_t integer = 0;
    if (exactInteger(value, integer)) {
        return std::to_chars(out, out + longestNumberText, integer).ptr;
    }
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    // The shortest scientific form gives the digits and the exponent: d[.ddd]e±x.
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* end = result.ptr;
    const char* e = std::find(static_cast<const char*>(buffer), end, 'e');
    char digits[20];
    int k = 0;
    for (const char* p = buffer; p < e; ++p) {
        if (*p != '.') {
            digits[k++] = *p;
        }
    }
    int exponent = 0;
    for (const char* p = e + 2; p < end; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    if (e[1] == '-') {
        exponent = -exponent;
    }
    int n = exponent + 1;

    auto copy = [&out](const char* from, int count) {
        std::memcpy(out, from, static_cast<std::size_t>(count));
        out += count;
    };
    auto zeros = [&out](int count) {
        std::memset(out, '0', static_cast<std::size_t>(count));
        out += count;
    };
    if (k <= n && n <= 21) {
        copy(digits, k);
        zeros(n - k);
    } else if (0 < n && n <= 21) {
        copy(digits, n);
        *out++ = '.';
        copy(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        copy("0.", 2);
        zeros(-n);
        copy(digits, k);
    } else {
        *out++ = digits[0];
        if (k > 1) {
            *out++ = '.';
            copy(digits + 1, k - 1);
        }
        *out++ = 'e';
        *out++ = n - 1 < 0 ? '-' : '+';
        out = std::to_chars(out, out + 8, std::abs(n - 1)).ptr;
    }
    return out;
}

// Bytes that cannot be copied as they are: control characters, the quote, the backslash
// and every non-ASCII byte (checked so that ill-formed UTF-8 never reaches a file).
constexpr std::array<bool, 256> stringAttentionBytes = [] {
    std::array<bool, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = i < 0x20 || i == '"' || i == '\\' || i >= 0x80;
    }
    return table;
}();

// True when one of the eight bytes needs attention in the table's sense.
inline bool wordNeedsAttention(std::uint64_t word) {
    return (word & 0x8080808080808080ULL) != 0 || OrderedJSONStringScan::wordHasStringStop(word);
}

// The escape of an ASCII byte that needs one: the short forms JSON.stringify uses, else
// \u00XX. Returns the end of the escape written at `out` (at most six bytes).
char* writeEscape(char* out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    char shortForm = 0;
    switch (c) {
    case '"':
        shortForm = '"';
        break;
    case '\\':
        shortForm = '\\';
        break;
    case '\b':
        shortForm = 'b';
        break;
    case '\t':
        shortForm = 't';
        break;
    case '\n':
        shortForm = 'n';
        break;
    case '\f':
        shortForm = 'f';
        break;
    case '\r':
        shortForm = 'r';
        break;
    default: {
        char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        std::memcpy(out, escape, 6);
        return out + 6;
    }
    }
    out[0] = '\\';
    out[1] = shortForm;
    return out + 2;
}

// An integer-like key that ECMAScript treats as an array index: 1 to 10 digits, no leading
// zero unless it is "0", at most 2^32 - 2.
bool indexKeyValue(std::string_view key, std::uint64_t& value) {
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) {
        return false;
    }
    std::uint64_t result = 0;
    for (char c : key) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (result > 4294967294ULL) {
        return false;
    }
    value = result;
    return true;
}

} // namespace

void OrderedJSON::writeString(std::string_view text, std::string& out) {
    out.push_back('"');
    std::size_t runStart = 0;
    std::size_t i = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (i < text.size()) {
        unsigned char c = bytes[i];
        if (!stringAttentionBytes[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // An ASCII byte ends every ill-formed subpart, so a run of non-ASCII bytes is
            // repaired on its own exactly as it would be within the whole text.
            std::size_t end = i + 1;
            while (end < text.size() && bytes[end] >= 0x80) {
                ++end;
            }
            std::string_view nonASCII = text.substr(i, end - i);
            if (!Text::isValidUTF8(nonASCII)) {
                out.append(text.substr(runStart, i - runStart));
                out += Text::repairedUTF8(nonASCII);
                runStart = end;
            }
            i = end;
            continue;
        }
        out.append(text.substr(runStart, i - runStart));
        char escape[6];
        out.append(escape, writeEscape(escape, c));
        ++i;
        runStart = i;
    }
    out.append(text.substr(runStart));
    out.push_back('"');
}

namespace {

// Starts loading the memory a value's text comes from (string bytes, elements, entries), so
// that the loads of neighbouring values overlap instead of each waiting in turn. Containers
// have their first kilobyte requested, which covers a typical record's entries.
void prefetchBlock(const void* data, std::size_t bytes) {
    constexpr std::size_t line = 64;
    constexpr std::size_t limit = 1024;
    const char* start = static_cast<const char*>(data);
    for (std::size_t offset = 0; offset < std::min(bytes, limit); offset += line) {
        __builtin_prefetch(start + offset);
    }
}

void prefetchPayload(const OrderedJSON& value) {
    switch (value.kind()) {
    case OrderedJSON::Kind::string:
        __builtin_prefetch(value.stringValue()->data());
        break;
    case OrderedJSON::Kind::array: {
        const OrderedJSON::Array& elements = *value.arrayValue();
        prefetchBlock(elements.data(), elements.size() * sizeof(OrderedJSON));
        break;
    }
    case OrderedJSON::Kind::object: {
        const auto& entries = value.objectValue()->entries;
        prefetchBlock(entries.data(), entries.size() * sizeof(OrderedJSON::Object::Entry));
        break;
    }
    default:
        break;
    }
}

// Writes through a raw cursor into room made ahead in the output string: a bounds check per
// piece instead of the string's own bookkeeping per append. The string is lengthened at most
// a window at a time into capacity it already has, so the zero fill of the new part lands in
// cache just before it is overwritten; it is cut back to what was written when the sink goes
// away, also when writing throws.
class TextSink {
public:
    explicit TextSink(std::string& out)
        : out_(out) {
        cursor_ = out_.data() + out_.size();
        limit_ = cursor_;
    }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    ~TextSink() { out_.resize(position()); }

    // A cursor with at least `count` writable bytes; hand it back with `advance`.
    [[gnu::always_inline]] char* room(std::size_t count) {
        if (static_cast<std::size_t>(limit_ - cursor_) < count) {
            extend(count);
        }
        return cursor_;
    }
    void advance(char* end) { cursor_ = end; }

    std::size_t position() const { return static_cast<std::size_t>(cursor_ - out_.data()); }
    // Forgets what was written from an earlier position on.
    void rewind(std::size_t position) { cursor_ = out_.data() + position; }

    void put(char c) {
        *room(1) = c;
        ++cursor_;
    }
    void put(std::string_view text) {
        char* at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        cursor_ = at + text.size();
    }

private:
    static constexpr std::size_t window = 64 * 1024;

    [[gnu::noinline]] void extend(std::size_t count) {
        std::size_t used = position();
        std::size_t spare = out_.capacity() - used;
        // Past the capacity the string grows by doubling, as appending would make it.
        out_.resize(used + (spare >= count ? std::min(spare, std::max(count, window))
                                           : std::max(count, std::min(window, used))));
        cursor_ = out_.data() + used;
        limit_ = out_.data() + out_.size();
    }

    std::string& out_;
    char* cursor_;
    char* limit_;
};

class Writer {
public:
    Writer(std::string& out, int indent)
        : sink_(out)
        , indent_(indent > 0 ? static_cast<std::size_t>(indent) : 0) {}

    void value(const OrderedJSON& value, std::size_t depth) {
        switch (value.kind()) {
        case OrderedJSON::Kind::null:
            sink_.put("null");
            return;
        case OrderedJSON::Kind::bool_:
            sink_.put(*value.boolValue() ? std::string_view("true") : std::string_view("false"));
            return;
        case OrderedJSON::Kind::number:
            if (const std::optional<std::int64_t> integer = value.integerValue()) {
                char* at = sink_.room(longestNumberText);
                sink_.advance(std::to_chars(at, at + longestNumberText, *integer).ptr);
            } else {
                sink_.advance(writeNumber(sink_.room(longestNumberText), *value.numberValue()));
            }
            return;
        case OrderedJSON::Kind::string:
            string(*value.stringValue());
            return;
        case OrderedJSON::Kind::array:
            array(*value.arrayValue(), depth);
            return;
        case OrderedJSON::Kind::object:
            object(value.objectValue()->entries, depth);
            return;
        }
    }

    void put(char c) { sink_.put(c); }
    void objectValue(const OrderedJSON::Object& value, std::size_t depth) { object(value.entries, depth); }

private:
    void array(const OrderedJSON::Array& elements, std::size_t depth) {
        if (elements.empty()) {
            sink_.put("[]");
            return;
        }
        constexpr std::size_t prefetchDistance = 2;
        for (std::size_t i = 0; i < std::min(prefetchDistance, elements.size()); ++i) {
            prefetchPayload(elements[i]);
        }
        sink_.put('[');
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i + prefetchDistance < elements.size()) {
                prefetchPayload(elements[i + prefetchDistance]);
            }
            if (i > 0) {
                sink_.put(',');
            }
            newline(depth + 1);
            value(elements[i], depth + 1);
        }
        newline(depth);
        sink_.put(']');
    }

    void object(const std::vector<OrderedJSON::Object::Entry>& entries, std::size_t depth) {
        if (entries.empty()) {
            sink_.put("{}");
            return;
        }
        // Index keys come first in ascending order, as ECMAScript orders own properties;
        // the stored order is left alone.
        std::vector<std::pair<std::uint64_t, std::size_t>> indexKeys;
        std::uint64_t number = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            prefetchPayload(entries[i].value);
            if (indexKeyValue(entries[i].key, number)) {
                indexKeys.emplace_back(number, i);
            }
        }
        std::vector<std::size_t> order;
        if (!indexKeys.empty()) {
            std::stable_sort(indexKeys.begin(), indexKeys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            order.reserve(entries.size());
            for (const auto& [_, i] : indexKeys) {
                order.push_back(i);
            }
            std::uint64_t ignored = 0;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (!indexKeyValue(entries[i].key, ignored)) {
                    order.push_back(i);
                }
            }
        }
        sink_.put('{');
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const auto& entry = entries[order.empty() ? n : order[n]];
            if (n > 0) {
                sink_.put(',');
            }
            newline(depth + 1);
            string(entry.key);
            sink_.put(indent_ > 0 ? std::string_view(": ") : std::string_view(":"));
            value(entry.value, depth + 1);
        }
        newline(depth);
        sink_.put('}');
    }

    // Nothing in compact text.
    void newline(std::size_t depth) {
        if (indent_ == 0) {
            return;
        }
        // One copy from a ready line break and run of spaces covers every usual depth.
        static constexpr std::string_view lineStart =
            "\n                                                                               ";
        std::size_t spaces = indent_ * depth;
        char* at = sink_.room(spaces + 1);
        if (spaces < lineStart.size()) {
            std::memcpy(at, lineStart.data(), spaces + 1);
        } else {
            *at = '\n';
            std::memset(at + 1, ' ', spaces);
        }
        sink_.advance(at + spaces + 1);
    }

    // ASCII text is escaped here in runs. Text with any other byte is left to writeString,
    // the one place that checks UTF-8 and repairs what is ill-formed.
    void string(std::string_view text) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        const std::size_t start = sink_.position();
        // Room for the text and both quotes; each escape asks for its own extra room.
        char* at = sink_.room(size + 2);
        *at++ = '"';
        std::size_t i = 0;
        for (;;) {
            // Plain bytes are copied as they are scanned: eight at a time, then one by one.
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                if (wordNeedsAttention(word)) {
                    break;
                }
                std::memcpy(at, &word, 8);
                at += 8;
                i += 8;
            }
            // A tail shorter than a word is checked as the string's last eight bytes; when
            // they are all plain, the ones already copied are simply written again.
            if (i < size && i + 8 > size && size >= 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes + size - 8, 8);
                if (!wordNeedsAttention(word)) {
                    std::memcpy(at - (i - (size - 8)), &word, 8);
                    at += size - i;
                    i = size;
                }
            }
            while (i < size && !stringAttentionBytes[bytes[i]]) {
                *at++ = static_cast<char>(bytes[i++]);
            }
            if (i == size) {
                break;
            }
            unsigned char c = bytes[i];
            if (c >= 0x80) {
                sink_.rewind(start);
                scratch_.clear();
                OrderedJSON::writeString(text, scratch_);
                sink_.put(scratch_);
                return;
            }
            // The escape and everything still to come must fit.
            sink_.advance(at);
            at = writeEscape(sink_.room(6 + (size - i - 1) + 1), c);
            ++i;
        }
        *at++ = '"';
        sink_.advance(at);
    }

    TextSink sink_;
    std::size_t indent_;
    std::string scratch_;
};

// A document's text is sized by the last document this thread wrote, plus some room to
// grow: the same state file written again then takes one allocation instead of growing from
// empty by doubling (every step copying everything so far into fresh pages). Measuring the
// value first was slower than no reservation at all: that walk waits on the same memory as
// the writing walk does.
thread_local std::size_t lastDocumentSize = 0;

std::string writeDocument(const OrderedJSON& value, int indent, bool finalNewline) {
    std::string out;
    std::size_t reserved = lastDocumentSize + lastDocumentSize / 16;
    out.reserve(reserved);
    {
        Writer writer(out, indent);
        writer.value(value, 0);
        if (finalNewline) {
            writer.put('\n');
        }
    }
    lastDocumentSize = out.size();
    // A small document after a large one gives back the room it did not use.
    if (reserved > 2 * out.size() + 4096) {
        out.shrink_to_fit();
    }
    return out;
}

} // namespace

std::string OrderedJSON::formatNumber(double value) {
    char text[longestNumberText];
    return std::string(text, writeNumber(text, value));
}

void OrderedJSON::write(std::string& out, int indent, int depth, const OrderedJSON& value) {
    Writer(out, indent).value(value, depth > 0 ? static_cast<std::size_t>(depth) : 0);
}

void OrderedJSON::write(std::string& out, int indent, int depth, const Object& object) {
    Writer(out, indent).objectValue(object, depth > 0 ? static_cast<std::size_t>(depth) : 0);
}

std::string OrderedJSON::text(const OrderedJSON& value, int indent) {
    return writeDocument(value, indent, false);
}

std::string OrderedJSON::fileData(const OrderedJSON& value) {
    return writeDocument(value, 2, true);
}

} // namespace korvane
