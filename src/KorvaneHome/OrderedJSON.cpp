/*
 * Stores, reads and writes JSON values whose objects keep their members in insertion order and
 * match keys by canonical Unicode equivalence. Reading sends the bytes through a recursive-descent
 * parser with a single cursor, which fills each value in place and throws a ParseError with a byte
 * offset at the first fault. Writing walks the value tree recursively and appends to one output
 * string, following ECMAScript for number text and for the order of integer-like keys. Lookup,
 * parser and writer all work on the same entries vector of an object; setValue and the parser both
 * keep a repeated key at its first position with its last value.
 */
#include "KorvaneHome/OrderedJSON.h"

#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <unordered_map>

namespace korvane {

// MARK: - Object

OrderedJSON::Object::Object(std::initializer_list<std::pair<std::string, OrderedJSON>> pairs) {
    // Pairs go through setValue rather than straight into the vector, so a repeated key collapses:
    // a=1, b=2, a=3 gives a=3, b=2.
    entries.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        setValue(key, value);
    }
}

OrderedJSON::Object::Object(const std::vector<std::pair<std::string, OrderedJSON>>& pairs) {
    entries.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        setValue(key, value);
    }
}

// A linear scan that returns the position of the key or -1. Canonical equivalence means a key
// holding U+00E9 is found by "e" followed by U+0301, so byte comparison or a plain hash of the key
// would miss matches. The result is signed to make room for -1, and callers test it before casting
// back to an index.
std::ptrdiff_t OrderedJSON::Object::indexOf(std::string_view key) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Text::canonicallyEqual(entries[i].key, key)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

// Null means that the key is absent; a member that holds JSON null gives a valid pointer to a null
// value. The pointer refers into the entries vector, so adding or removing members can invalidate
// it.
const OrderedJSON* OrderedJSON::Object::value(std::string_view key) const {
    std::ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)].value;
}

OrderedJSON* OrderedJSON::Object::value(std::string_view key) {
    std::ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)].value;
}

// Sets, replaces or removes in one place. An empty optional removes the member, while an optional
// that holds a JSON null stores that null. Removing an absent key does nothing.
void OrderedJSON::Object::setValue(std::string_view key, std::optional<OrderedJSON> value) {
    std::ptrdiff_t i = indexOf(key);
    if (value) {
        if (i >= 0) {
            // Only the value is replaced: the entry keeps its position and the spelling of its
            // key, even if the new key is a different but equivalent sequence.
            entries[static_cast<std::size_t>(i)].value = std::move(*value);
        } else {
            entries.push_back(Entry{std::string(key), std::move(*value)});
        }
    } else if (i >= 0) {
        // Erasing shifts the later entries down, which keeps their relative order at the cost of
        // moving them.
        entries.erase(entries.begin() + i);
    }
}

void OrderedJSON::Object::removeValue(std::string_view key) {
    setValue(key, std::nullopt);
}

std::vector<std::string> OrderedJSON::Object::keys() const {
    std::vector<std::string> result;
    result.reserve(entries.size());
    for (const auto& entry : entries) {
        result.push_back(entry.key);
    }
    return result;
}

// Absent keys and members of another kind both give an empty optional, so a caller that must tell
// them apart has to use value() instead.
std::optional<std::string> OrderedJSON::Object::string(std::string_view key) const {
    const OrderedJSON* found = value(key);
    if (found == nullptr) {
        return std::nullopt;
    }
    if (const std::string* text = found->stringValue()) {
        return *text;
    }
    return std::nullopt;
}

std::string OrderedJSON::Object::stringOrEmpty(std::string_view key) const {
    return string(key).value_or(std::string());
}

// A numeric id is not converted: {"id": 5} gives an empty string, just as a missing id does.
std::string OrderedJSON::Object::idString() const {
    return stringOrEmpty("id");
}

// Entries are compared as pairs in vector order, so two objects with the same members in a
// different order are not equal.
bool operator==(const OrderedJSON::Object::Entry& a, const OrderedJSON::Object::Entry& b) {
    return Text::canonicallyEqual(a.key, b.key) && a.value == b.value;
}

bool operator==(const OrderedJSON::Object& a, const OrderedJSON::Object& b) {
    return a.entries == b.entries;
}

// MARK: - Values

OrderedJSON::OrderedJSON(const OrderedJSON& other) = default;
// Because moving is noexcept, a growing std::vector can move its elements to the new storage;
// without it the vector would copy them, and with them whole subtrees.
OrderedJSON::OrderedJSON(OrderedJSON&& other) noexcept = default;
OrderedJSON& OrderedJSON::operator=(const OrderedJSON& other) = default;
OrderedJSON& OrderedJSON::operator=(OrderedJSON&& other) noexcept = default;
OrderedJSON::~OrderedJSON() = default;

// The typed accessors never convert. Each one looks for its own alternative in the variant and
// reports its absence with an empty optional or a null pointer.
std::optional<bool> OrderedJSON::boolValue() const noexcept {
    if (const bool* value = std::get_if<bool>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<double> OrderedJSON::numberValue() const noexcept {
    if (const double* value = std::get_if<double>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

const std::string* OrderedJSON::stringValue() const noexcept {
    return std::get_if<std::string>(&storage_);
}
const OrderedJSON::Array* OrderedJSON::arrayValue() const noexcept {
    return std::get_if<Array>(&storage_);
}
OrderedJSON::Array* OrderedJSON::arrayValue() noexcept {
    return std::get_if<Array>(&storage_);
}
const OrderedJSON::Object* OrderedJSON::objectValue() const noexcept {
    return std::get_if<Object>(&storage_);
}
OrderedJSON::Object* OrderedJSON::objectValue() noexcept {
    return std::get_if<Object>(&storage_);
}

// Yields null both for a value that is not an object and for an object without the key, so a chain
// of lookups needs one null check per step.
const OrderedJSON* OrderedJSON::member(std::string_view key) const {
    const Object* object = objectValue();
    return object == nullptr ? nullptr : object->value(key);
}

bool operator==(const OrderedJSON& a, const OrderedJSON& b) {
    // The accessors dereferenced below return something only for their own kind, so this check has
    // to come first.
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case OrderedJSON::Kind::null:
        return true;
    case OrderedJSON::Kind::bool_:
        return *a.boolValue() == *b.boolValue();
    case OrderedJSON::Kind::number:
        // Plain double comparison: 0 equals -0, and a NaN is unequal even to itself, which makes a
        // value that contains one unequal to its own copy.
        return *a.numberValue() == *b.numberValue();
    case OrderedJSON::Kind::string:
        return Text::canonicallyEqual(*a.stringValue(), *b.stringValue());
    case OrderedJSON::Kind::array:
        return *a.arrayValue() == *b.arrayValue();
    case OrderedJSON::Kind::object:
        return *a.objectValue() == *b.objectValue();
    }
    return false;
}

// MARK: - Errors

OrderedJSON::ParseError::ParseError(std::int64_t offset, std::string reason)
    : Error("Invalid JSON at byte " + std::to_string(offset) + ": " + reason)
    , offset(offset)
    , reason(std::move(reason)) {}

// MARK: - Parsing

namespace {

// Bounds the recursion, and so the use of the call stack. The outermost value has depth 0, so 512
// nested arrays are accepted when the innermost is empty, while an element inside that one would
// have depth 512 and fail.
constexpr int maximumDepth = 511;

// Bytes that end a raw run inside a string literal: the closing quote, a backslash and the
// control characters. Everything else is collected and validated as one run.
constexpr std::array<bool, 256> stringStopBytes = [] {
    std::array<bool, 256> table{};
    for (int i = 0; i < 0x20; ++i) {
        table[i] = true;
    }
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Objects up to this many entries are searched linearly while parsing; larger ones get a
// hash index on the composed form of their keys so that big maps parse in linear time.
constexpr std::size_t indexedObjectThreshold = 16;

// Number text that from_chars refuses as out of range is read the way strtod reads it in the
// C locale (infinity or zero), independent of the process locale that Qt may have set.
double convertOutOfRange(const char* begin, const char* end) {
    // Created once and kept for the life of the process, since building a locale for each number
    // would be wasteful.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod_l needs a terminating NUL, which the input does not have after the number, so the
    // text is copied. For example, 1e400 becomes infinity and -1e400 negative infinity.
    std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// Holds a view of the input and one cursor, pos_, which the methods advance past what they have
// consumed. The input is not copied, so it must outlive the parser. Errors leave by exception,
// which abandons the partly built value.
class Parser {
public:
    Parser(const unsigned char* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    OrderedJSON parseDocument() {
        OrderedJSON result;
        skipWhitespace();
        parseValue(result, 0);
        skipWhitespace();
        // One value makes a document. This is also what refuses "truex": the literal is consumed
        // without a look at the byte after it, and the x is then reported here at offset 4.
        if (pos_ < size_) {
            fail(pos_, "unexpected trailing characters");
        }
        return result;
    }

private:
    [[noreturn]] void fail(std::size_t offset, const char* reason) {
        throw OrderedJSON::ParseError(static_cast<std::int64_t>(offset), reason);
    }

    void skipWhitespace() {
        while (pos_ < size_) {
            unsigned char c = data_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                break;
            }
            ++pos_;
        }
    }

    // Dispatches on the first byte after whitespace. Every branch that returns assigns out afresh,
    // which lets parseObject hand in the old value of a repeated key. The opening quote or bracket
    // is consumed here, so parseString, parseArray and parseObject start just past it.
    void parseValue(OrderedJSON& out, int depth) {
        skipWhitespace();
        if (depth > maximumDepth) {
            fail(pos_, "nesting too deep");
        }
        if (pos_ >= size_) {
            fail(pos_, "unexpected end of input");
        }
        switch (data_[pos_]) {
        case '"': {
            ++pos_;
            std::string text;
            parseString(text);
            out = OrderedJSON(std::move(text));
            return;
        }
        case '[':
            ++pos_;
            parseArray(out, depth);
            return;
        case '{':
            ++pos_;
            parseObject(out, depth);
            return;
        case 't':
            parseLiteral("true");
            out = true;
            return;
        case 'f':
            parseLiteral("false");
            out = false;
            return;
        case 'n':
            parseLiteral("null");
            out = nullptr;
            return;
        // Any byte that starts no other kind lands here, so a stray letter or a closing bracket
        // where a value is due is reported as an invalid number.
        default:
            out = parseNumber();
            return;
        }
    }

    void parseLiteral(std::string_view literal) {
        // The length is compared first so that memcmp cannot read past the end. The subtraction
        // cannot wrap, because parseValue has already checked that pos_ is below size_.
        if (size_ - pos_ < literal.size() || std::memcmp(data_ + pos_, literal.data(), literal.size()) != 0) {
            static const std::string reasons[] = {"expected true", "expected false", "expected null"};
            const std::string& reason = literal == "true"    ? reasons[0]
                                        : literal == "false" ? reasons[1]
                                                             : reasons[2];
            fail(pos_, reason.c_str());
        }
        pos_ += literal.size();
    }

    bool isDigit(std::size_t at) const { return at < size_ && data_[at] >= '0' && data_[at] <= '9'; }

    void skipDigits() {
        while (isDigit(pos_)) {
            ++pos_;
        }
    }

    // Scans the extent of the number first and converts it afterwards. The scan is what refuses
    // forms such as "1." or ".5", and it leaves pos_ on the first byte that is not part of the
    // number.
    double parseNumber() {
        std::size_t start = pos_;
        if (data_[pos_] == '-') {
            ++pos_;
        }
        if (!isDigit(pos_)) {
            fail(pos_, "invalid number");
        }
        skipDigits();
        if (pos_ < size_ && data_[pos_] == '.') {
            ++pos_;
            if (!isDigit(pos_)) {
                fail(pos_, "invalid number");
            }
            skipDigits();
        }
        if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) {
                ++pos_;
            }
            if (!isDigit(pos_)) {
                fail(pos_, "invalid number");
            }
            skipDigits();
        }
        const char* begin = reinterpret_cast<const char*>(data_ + start);
        const char* end = reinterpret_cast<const char*>(data_ + pos_);
        double value = 0;
        auto [ptr, ec] = std::from_chars(begin, end, value);
        // from_chars leaves value untouched when the number is out of range, so the result has to
        // come from another conversion instead of the initial 0.
        if (ec == std::errc::result_out_of_range) {
            value = convertOutOfRange(begin, end);
        } else if (ec != std::errc() || ptr != end) {
            fail(pos_, "invalid number");
        }
        return value;
    }

    // Skips eight bytes at a time while none of them is a quote, a backslash or a control
    // character (the word tests report presence exactly; the byte loop finds the position).
    void skipPlainStringBytes() {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        while (pos_ + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + pos_, 8);
            std::uint64_t quote = word ^ (ones * '"');
            std::uint64_t backslash = word ^ (ones * '\\');
            // XOR turns a matching byte into zero, and (x - 1) & ~x then sets that byte's top bit:
            // for a quote, 0x22 ^ 0x22 = 0 and 0 - 1 = 0xFF. The last term does the same for bytes
            // below 0x20, and ~word clears the top bit of non-ASCII bytes so that they pass as
            // plain. A borrow may mark a neighbouring higher byte wrongly, but only when a lower
            // byte really matched.
            std::uint64_t found = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                                  ((word - ones * 0x20) & ~word);
            if (found & highs) {
                return;
            }
            pos_ += 8;
        }
    }

    // Decoded text is built directly as UTF-8. Escaped UTF-16 units are paired here: a high
    // surrogate waits for the next unit, and one that finds no low surrogate right after it
    // (or a low surrogate on its own) becomes U+FFFD. A raw run never yields a surrogate, so
    // a run between two escapes always breaks a pair.
    void parseString(std::string& out) {
        // The raw bytes from runStart up to pos_ are still to be copied. Each escape flushes them
        // first and then restarts the run just after itself.
        std::size_t runStart = pos_;
        // Zero can mean "nothing waiting" because high surrogates start at 0xD800.
        char16_t pendingHigh = 0;
        auto emitReplacementForPending = [&] {
            if (pendingHigh != 0) {
                Text::appendUTF8(0xFFFD, out);
                pendingHigh = 0;
            }
        };
        // Copies the raw run up to end. Validating the whole run at once is sound because it is
        // cut only at ASCII bytes, so a multi-byte sequence is not split. An empty run returns
        // before the pending surrogate is touched, which is what lets two adjacent escapes form a
        // pair.
        auto flushRun = [&](std::size_t end, std::size_t errorOffset) {
            if (end == runStart) {
                return;
            }
            std::string_view run(reinterpret_cast<const char*>(data_ + runStart), end - runStart);
            if (!Text::isValidUTF8(run)) {
                fail(errorOffset, "invalid UTF-8");
            }
            emitReplacementForPending();
            out.append(run);
        };
        auto emitUnit = [&](char16_t unit) {
            bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
            bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
            if (pendingHigh != 0) {
                if (isLow) {
                    char32_t scalar =
                        0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
                    pendingHigh = 0;
                    Text::appendUTF8(scalar, out);
                    return;
                }
                emitReplacementForPending();
            }
            // This also runs after a pending unit was replaced, so in high, high, low the first
            // becomes U+FFFD and the second still pairs with the low one.
            if (isHigh) {
                pendingHigh = unit;
            } else if (isLow) {
                Text::appendUTF8(0xFFFD, out);
            } else if (unit < 0x80) {
                out.push_back(static_cast<char>(unit));
            } else {
                Text::appendUTF8(unit, out);
            }
        };

        for (;;) {
            skipPlainStringBytes();
            // Finishes what the word test left: it finds the exact stop byte within the last
            // eight, or walks a tail shorter than eight bytes.
            while (pos_ < size_ && !stringStopBytes[data_[pos_]]) {
                ++pos_;
            }
            if (pos_ >= size_) {
                fail(size_, "unterminated string");
            }
            unsigned char c = data_[pos_];
            if (c == '"') {
                flushRun(pos_, pos_ + 1);
                // A high surrogate right before the closing quote has no run after it to flush it,
                // so it is settled here.
                emitReplacementForPending();
                ++pos_;
                return;
            }
            // The table stops at quotes, backslashes and control characters, so what remains here
            // is a raw control character, which JSON allows only in escaped form.
            if (c != '\\') {
                fail(pos_, "control character in string");
            }
            std::size_t backslash = pos_;
            flushRun(backslash, backslash);
            ++pos_;
            if (pos_ >= size_) {
                fail(pos_, "unterminated escape");
            }
            switch (data_[pos_]) {
            case '"':
                emitUnit(u'"');
                break;
            case '\\':
                emitUnit(u'\\');
                break;
            case '/':
                emitUnit(u'/');
                break;
            case 'b':
                emitUnit(u'\b');
                break;
            case 'f':
                emitUnit(u'\f');
                break;
            case 'n':
                emitUnit(u'\n');
                break;
            case 'r':
                emitUnit(u'\r');
                break;
            case 't':
                emitUnit(u'\t');
                break;
            case 'u': {
                std::size_t digits = backslash + 2;
                // A byte follows the backslash, so digits is at most size_ and the subtraction
                // cannot wrap.
                if (size_ - digits < 4) {
                    fail(digits, "invalid unicode escape");
                }
                unsigned unit = 0;
                for (std::size_t i = 0; i < 4; ++i) {
                    unsigned char h = data_[digits + i];
                    unsigned nibble;
                    if (h >= '0' && h <= '9') {
                        nibble = h - '0';
                    } else if (h >= 'a' && h <= 'f') {
                        nibble = h - 'a' + 10;
                    } else if (h >= 'A' && h <= 'F') {
                        nibble = h - 'A' + 10;
                    } else {
                        fail(digits, "invalid unicode escape");
                    }
                    unit = (unit << 4) | nibble;
                }
                emitUnit(static_cast<char16_t>(unit));
                // Stops on the last hex digit; the shared increment after the switch then steps
                // past it, as it does for the one-letter escapes.
                pos_ = digits + 3;
                break;
            }
            default:
                fail(backslash + 2, "invalid escape");
            }
            ++pos_;
            runStart = pos_;
        }
    }

    void parseArray(OrderedJSON& out, int depth) {
        out = OrderedJSON::Array();
        OrderedJSON::Array& elements = *out.arrayValue();
        skipWhitespace();
        if (pos_ < size_ && data_[pos_] == ']') {
            ++pos_;
            return;
        }
        for (;;) {
            // The element is appended first and parsed in place. The nested call works on the
            // element's own storage, so this vector does not grow while the reference is in use.
            elements.emplace_back();
            parseValue(elements.back(), depth + 1);
            skipWhitespace();
            if (pos_ >= size_) {
                fail(pos_, "unexpected end of array");
            }
            unsigned char c = data_[pos_];
            if (c == ',') {
                ++pos_;
                // After a comma the loop demands another value, so a trailing comma as in [1,]
                // fails on the bracket.
                continue;
            }
            if (c == ']') {
                ++pos_;
                return;
            }
            fail(pos_, "expected ',' or ']'");
        }
    }

    void parseObject(OrderedJSON& out, int depth) {
        out = OrderedJSON::Object();
        std::vector<OrderedJSON::Object::Entry>& entries = out.objectValue()->entries;
        // Maps the composed form of a key to its position in entries. It stays empty, and costs
        // nothing to fill, until the object already holds indexedObjectThreshold entries.
        std::unordered_map<std::string, std::size_t> index;
        // Left uninitialised on purpose: slot i is written when entry i is added, and the search
        // reads only slots below entries.size().
        std::array<bool, indexedObjectThreshold> asciiKeys;
        skipWhitespace();
        if (pos_ < size_ && data_[pos_] == '}') {
            ++pos_;
            return;
        }
        for (;;) {
            skipWhitespace();
            if (pos_ >= size_ || data_[pos_] != '"') {
                fail(pos_, "expected a key");
            }
            ++pos_;
            std::string key;
            parseString(key);
            skipWhitespace();
            if (pos_ >= size_ || data_[pos_] != ':') {
                fail(pos_, "expected ':'");
            }
            ++pos_;

            // A repeated key keeps its first position and takes the last value.
            std::size_t found = entries.size();
            if (entries.size() < indexedObjectThreshold) {
                // Two ASCII keys are equivalent only when they are equal, which spares the
                // general comparison for nearly every key of a state file.
                bool keyIsASCII = Text::isASCII(key);
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    if (keyIsASCII && asciiKeys[i] ? entries[i].key == key
                                                   : Text::canonicallyEqual(entries[i].key, key)) {
                        found = i;
                        break;
                    }
                }
                if (found == entries.size()) {
                    asciiKeys[found] = keyIsASCII;
                }
            } else {
                if (index.empty()) {
                    // Runs once, when the 17th key is read, to catch up on the 16 entries that
                    // were added without the index.
                    for (std::size_t i = 0; i < entries.size(); ++i) {
                        index.emplace(Text::nfc(entries[i].key), i);
                    }
                }
                // entries.size() is the position a new entry is about to take. If the key is
                // already present, emplace changes nothing and returns the earlier position;
                // otherwise found keeps its value and a new entry is added below.
                auto [it, inserted] = index.emplace(Text::nfc(key), entries.size());
                if (!inserted) {
                    found = it->second;
                }
            }
            if (found < entries.size()) {
                parseValue(entries[found].value, depth + 1);
            } else {
                // The entry is added before its value is parsed, so that the value can be filled
                // in place.
                entries.push_back(OrderedJSON::Object::Entry{std::move(key), OrderedJSON()});
                parseValue(entries.back().value, depth + 1);
            }

            skipWhitespace();
            if (pos_ >= size_) {
                fail(pos_, "unexpected end of object");
            }
            unsigned char c = data_[pos_];
            if (c == ',') {
                ++pos_;
                continue;
            }
            if (c == '}') {
                ++pos_;
                return;
            }
            fail(pos_, "expected ',' or '}'");
        }
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace

OrderedJSON OrderedJSON::parse(std::span<const std::uint8_t> bytes) {
    const unsigned char* data = bytes.data();
    std::size_t size = bytes.size();
    // A UTF-8 byte order mark is skipped before the parser starts, so the offsets in errors count
    // from the byte after it.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    return Parser(data, size).parseDocument();
}

OrderedJSON OrderedJSON::parse(std::string_view bytes) {
    return parse(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// MARK: - Writing

namespace {

// Splits the shortest round-trip form into k digits and a decimal point position n, then lays them
// out as ECMAScript prints numbers. Infinities and NaN have no JSON form and become null, so 1e400
// is read as infinity and written back as null.
void appendNumber(double value, std::string& out) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Also catches -0, which is therefore written without a sign.
    if (value == 0) {
        out.push_back('0');
        return;
    }
    if (value < 0) {
        out.push_back('-');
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
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over: "e+03" is read
    // from the "03".
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    int n = exponent + 1;

    // An integer, padded with zeros: 1500 has digits "15", k = 2, n = 4, so two zeros follow.
    if (k <= n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(n));
        out.push_back('.');
        out.append(digits + n, static_cast<std::size_t>(k - n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, static_cast<std::size_t>(k));
    } else {
        // Exponent form for the rest: 1e21 has n = 22 and gives "1e+21", and 1.5e-7 has n = -6 and
        // gives "1.5e-7".
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits + 1, static_cast<std::size_t>(k - 1));
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        char exponentText[8];
        auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, std::abs(n - 1));
        out.append(exponentText, written.ptr);
    }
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

void appendNewline(std::string& out, int indent, int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(depth), ' ');
}

} // namespace

// Copies stretches of ordinary text in one go: runStart marks the first byte not yet written, and
// each escape or repair writes the stretch before it and moves runStart past itself. For a,
// newline, b, the "a" is written at the newline, then \n, and "b" by the final append.
void OrderedJSON::writeString(std::string_view text, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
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
            // A valid run is left within the pending stretch and copied later with its
            // surroundings; only an ill-formed one forces a flush and a repair.
            if (!Text::isValidUTF8(nonASCII)) {
                out.append(text.substr(runStart, i - runStart));
                out += Text::repairedUTF8(nonASCII);
                runStart = end;
            }
            i = end;
            continue;
        }
        out.append(text.substr(runStart, i - runStart));
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default: {
            char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, 6);
        }
        }
        ++i;
        runStart = i;
    }
    out.append(text.substr(runStart));
    out.push_back('"');
}

std::string OrderedJSON::formatNumber(double value) {
    std::string out;
    appendNumber(value, out);
    return out;
}

// Appends one value and recurses for its children. An indent of zero or less gives the compact
// form; otherwise children start on lines of their own at depth + 1 and the closing bracket
// returns to depth. Empty arrays and objects stay on one line in both forms.
void OrderedJSON::write(std::string& out, int indent, int depth, const OrderedJSON& value) {
    bool pretty = indent > 0;
    switch (value.kind()) {
    case Kind::null:
        out += "null";
        return;
    case Kind::bool_:
        out += *value.boolValue() ? "true" : "false";
        return;
    case Kind::number:
        appendNumber(*value.numberValue(), out);
        return;
    case Kind::string:
        writeString(*value.stringValue(), out);
        return;
    case Kind::array: {
        const Array& elements = *value.arrayValue();
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            if (pretty) {
                appendNewline(out, indent, depth + 1);
            }
            write(out, indent, depth + 1, elements[i]);
        }
        if (pretty) {
            appendNewline(out, indent, depth);
        }
        out.push_back(']');
        return;
    }
    case Kind::object: {
        const auto& entries = value.objectValue()->entries;
        if (entries.empty()) {
            out += "{}";
            return;
        }
        // Index keys come first in ascending order, as ECMAScript orders own properties;
        // the stored order is left alone.
        std::vector<std::pair<std::uint64_t, std::size_t>> indexKeys;
        std::uint64_t number = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (indexKeyValue(entries[i].key, number)) {
                indexKeys.emplace_back(number, i);
            }
        }
        // Positions in the order of writing; it stays empty when there are no index keys, and the
        // loop below then uses the stored order. For the keys "b", "10", "2" it becomes 2, 1, 0,
        // which writes "2", "10", "b". Parsing that text gives an object in the written order,
        // which compares unequal to this one.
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
        out.push_back('{');
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const auto& entry = entries[order.empty() ? n : order[n]];
            if (n > 0) {
                out.push_back(',');
            }
            if (pretty) {
                appendNewline(out, indent, depth + 1);
            }
            writeString(entry.key, out);
            out += pretty ? ": " : ":";
            write(out, indent, depth + 1, entry.value);
        }
        if (pretty) {
            appendNewline(out, indent, depth);
        }
        out.push_back('}');
        return;
    }
    }
}

std::string OrderedJSON::text(const OrderedJSON& value, int indent) {
    std::string out;
    write(out, indent, 0, value);
    return out;
}

// The form for files: two spaces of indentation and a final newline.
std::string OrderedJSON::fileData(const OrderedJSON& value) {
    std::string out;
    write(out, 2, 0, value);
    out.push_back('\n');
    return out;
}

} // namespace korvane
