#include "KorvaneHome/json/OrderedJSON.h"

#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <locale.h>
#include <unordered_map>

namespace korvane {

// MARK: - Object

OrderedJSON::Object::Object(std::initializer_list<std::pair<std::string, OrderedJSON>> pairs) {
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

std::ptrdiff_t OrderedJSON::Object::indexOf(std::string_view key) const {
    // Equal bytes are the usual answer, and two different ASCII keys are never equivalent: the
    // general comparison is left for keys outside ASCII.
    const bool keyIsASCII = Text::isASCII(key);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& candidate = entries[i].key;
        if (candidate == key) {
            return static_cast<std::ptrdiff_t>(i);
        }
        if (keyIsASCII && Text::isASCII(candidate)) {
            continue;
        }
        if (Text::canonicallyEqual(candidate, key)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

const OrderedJSON* OrderedJSON::Object::value(std::string_view key) const {
    std::ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)].value;
}

OrderedJSON* OrderedJSON::Object::value(std::string_view key) {
    std::ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)].value;
}

void OrderedJSON::Object::setValue(std::string_view key, std::optional<OrderedJSON> value) {
    std::ptrdiff_t i = indexOf(key);
    if (value) {
        if (i >= 0) {
            entries[static_cast<std::size_t>(i)].value = std::move(*value);
        } else {
            entries.push_back(Entry{std::string(key), std::move(*value)});
        }
    } else if (i >= 0) {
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

std::string OrderedJSON::Object::idString() const {
    return stringOrEmpty("id");
}

bool operator==(const OrderedJSON::Object::Entry& a, const OrderedJSON::Object::Entry& b) {
    return Text::canonicallyEqual(a.key, b.key) && a.value == b.value;
}

bool operator==(const OrderedJSON::Object& a, const OrderedJSON::Object& b) {
    return a.entries == b.entries;
}

// MARK: - Values

OrderedJSON::OrderedJSON(const OrderedJSON& other) = default;
OrderedJSON::OrderedJSON(OrderedJSON&& other) noexcept = default;
OrderedJSON& OrderedJSON::operator=(const OrderedJSON& other) = default;
OrderedJSON& OrderedJSON::operator=(OrderedJSON&& other) noexcept = default;
OrderedJSON::~OrderedJSON() = default;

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
    if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) {
        return static_cast<double>(*value);
    }
    return std::nullopt;
}

std::optional<std::int64_t> OrderedJSON::integerValue() const noexcept {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) {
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

const OrderedJSON* OrderedJSON::member(std::string_view key) const {
    const Object* object = objectValue();
    return object == nullptr ? nullptr : object->value(key);
}

namespace {

// True when the double is exactly the integer: whole, within the 64-bit range and of the same
// value (not merely the integer's nearest double, which many integers beyond 2^53 share).
bool sameNumber(std::int64_t integer, double value) {
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!(value >= -limit && value < limit)) {
        return false;
    }
    const auto whole = static_cast<std::int64_t>(value);
    return static_cast<double>(whole) == value && whole == integer;
}

bool sameNumber(const OrderedJSON& a, const OrderedJSON& b) {
    const std::optional<std::int64_t> x = a.integerValue();
    const std::optional<std::int64_t> y = b.integerValue();
    if (x && y) {
        return *x == *y;
    }
    if (x) {
        return sameNumber(*x, *b.numberValue());
    }
    if (y) {
        return sameNumber(*y, *a.numberValue());
    }
    return *a.numberValue() == *b.numberValue();
}

} // namespace

bool operator==(const OrderedJSON& a, const OrderedJSON& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case OrderedJSON::Kind::null:
        return true;
    case OrderedJSON::Kind::bool_:
        return *a.boolValue() == *b.boolValue();
    case OrderedJSON::Kind::number:
        return sameNumber(a, b);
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

// True when one of the eight bytes is a quote, a backslash or a control character. The tests
// report presence exactly (not the position), which is all a skip loop needs.
inline bool wordHasStringStop(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t quote = word ^ (ones * '"');
    std::uint64_t backslash = word ^ (ones * '\\');
    std::uint64_t found =
        ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((word - ones * 0x20) & ~word);
    return (found & highs) != 0;
}

// Objects up to this many entries are searched linearly while parsing; larger ones get a
// hash index on the composed form of their keys so that big maps parse in linear time.
constexpr std::size_t indexedObjectThreshold = 16;

// Number text that from_chars refuses as out of range is read the way strtod reads it in the
// C locale (infinity or zero), independent of the process locale that Qt may have set.
double convertOutOfRange(const char* begin, const char* end) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

class Parser {
public:
    using Element = std::function<void(std::optional<OrderedJSON>)>;

    Parser(const unsigned char* data, std::size_t size, std::string_view streamedKey = {},
           const Element* element = nullptr)
        : data_(data)
        , size_(size)
        , streamedKey_(streamedKey)
        , element_(element) {}

    OrderedJSON parseDocument() {
        OrderedJSON result;
        skipWhitespace();
        parseValue(result, 0);
        skipWhitespace();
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
        default:
            out = parseNumber();
            return;
        }
    }

    void parseLiteral(std::string_view literal) {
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
        while (pos_ + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + pos_, 8);
            if (wordHasStringStop(word)) {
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
        std::size_t runStart = pos_;
        char16_t pendingHigh = 0;
        auto emitReplacementForPending = [&] {
            if (pendingHigh != 0) {
                Text::appendUTF8(0xFFFD, out);
                pendingHigh = 0;
            }
        };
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
            while (pos_ < size_ && !stringStopBytes[data_[pos_]]) {
                ++pos_;
            }
            if (pos_ >= size_) {
                fail(size_, "unterminated string");
            }
            unsigned char c = data_[pos_];
            if (c == '"') {
                flushRun(pos_, pos_ + 1);
                emitReplacementForPending();
                ++pos_;
                return;
            }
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

    // The scratch vector of a nesting depth. Only the container open at that depth uses it,
    // and a deque keeps it in place while deeper levels are added.
    template <typename T> static std::vector<T>& scratchAt(std::deque<std::vector<T>>& levels, int depth) {
        auto level = static_cast<std::size_t>(depth);
        while (levels.size() <= level) {
            levels.emplace_back();
        }
        return levels[level];
    }

    // Elements gather on the depth's scratch vector and move once into an exactly sized
    // array, instead of the array growing by doubling one push at a time.
    void parseArray(OrderedJSON& out, int depth) {
        skipWhitespace();
        if (pos_ < size_ && data_[pos_] == ']') {
            ++pos_;
            out = OrderedJSON::Array();
            return;
        }
        std::vector<OrderedJSON>& elements = scratchAt(arrayScratch_, depth);
        elements.clear();
        for (;;) {
            elements.emplace_back();
            parseValue(elements.back(), depth + 1);
            skipWhitespace();
            if (pos_ >= size_) {
                fail(pos_, "unexpected end of array");
            }
            unsigned char c = data_[pos_];
            if (c == ',') {
                ++pos_;
                continue;
            }
            if (c == ']') {
                ++pos_;
                break;
            }
            fail(pos_, "expected ',' or ']'");
        }
        out = OrderedJSON::Array(std::make_move_iterator(elements.begin()),
                                 std::make_move_iterator(elements.end()));
        elements.clear();
    }

    // Entries gather on the depth's scratch vector like array elements do.
    void parseObject(OrderedJSON& out, int depth) {
        skipWhitespace();
        if (pos_ < size_ && data_[pos_] == '}') {
            ++pos_;
            out = OrderedJSON::Object();
            return;
        }
        std::vector<OrderedJSON::Object::Entry>& entries = scratchAt(objectScratch_, depth);
        entries.clear();
        std::unordered_map<std::string, std::size_t> index;
        std::array<bool, indexedObjectThreshold> asciiKeys;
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
                    for (std::size_t i = 0; i < entries.size(); ++i) {
                        index.emplace(Text::nfc(entries[i].key), i);
                    }
                }
                auto [it, inserted] = index.emplace(Text::nfc(key), entries.size());
                if (!inserted) {
                    found = it->second;
                }
            }
            if (found == entries.size()) {
                entries.push_back(OrderedJSON::Object::Entry{std::move(key), OrderedJSON()});
            }
            if (depth == 0 && element_ && streams(entries[found].key)) [[unlikely]] {
                parseStreamed(entries[found].value, depth + 1);
            } else {
                parseValue(entries[found].value, depth + 1);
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
                break;
            }
            fail(pos_, "expected ',' or '}'");
        }
        OrderedJSON::Object object;
        object.entries.assign(std::make_move_iterator(entries.begin()),
                              std::make_move_iterator(entries.end()));
        entries.clear();
        out = std::move(object);
    }

    bool streams(const std::string& key) const {
        return Text::isASCII(key) ? key == streamedKey_ : Text::canonicallyEqual(key, streamedKey_);
    }

    // The value of the streamed member: an array's elements go to the caller one by one.
    void parseStreamed(OrderedJSON& out, int depth) {
        if (streamedBefore_) {
            (*element_)(std::nullopt);
        }
        streamedBefore_ = true;
        skipWhitespace();
        if (pos_ >= size_ || data_[pos_] != '[') {
            parseValue(out, depth);
            return;
        }
        ++pos_;
        out = OrderedJSON::Array();
        skipWhitespace();
        if (pos_ < size_ && data_[pos_] == ']') {
            ++pos_;
            return;
        }
        // The loop of parseArray, each element handed over instead of kept: that loop is the
        // hot path of every parse and stays as it is.
        for (;;) {
            OrderedJSON element;
            parseValue(element, depth + 1);
            (*element_)(std::move(element));
            skipWhitespace();
            if (pos_ >= size_) {
                fail(pos_, "unexpected end of array");
            }
            unsigned char c = data_[pos_];
            if (c == ',') {
                ++pos_;
                continue;
            }
            if (c == ']') {
                ++pos_;
                return;
            }
            fail(pos_, "expected ',' or ']'");
        }
    }

    const unsigned char* data_;
    std::size_t size_;
    std::string_view streamedKey_;
    const Element* element_;
    bool streamedBefore_ = false;
    std::size_t pos_ = 0;
    std::deque<std::vector<OrderedJSON>> arrayScratch_;
    std::deque<std::vector<OrderedJSON::Object::Entry>> objectScratch_;
};

} // namespace

namespace {

OrderedJSON parseBytes(std::span<const std::uint8_t> bytes, std::string_view key,
                       const Parser::Element* element) {
    const unsigned char* data = bytes.data();
    std::size_t size = bytes.size();
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    return Parser(data, size, key, element).parseDocument();
}

} // namespace

OrderedJSON OrderedJSON::parse(std::span<const std::uint8_t> bytes) {
    return parseBytes(bytes, {}, nullptr);
}

OrderedJSON OrderedJSON::parse(std::span<const std::uint8_t> bytes, std::string_view key,
                               const std::function<void(std::optional<OrderedJSON>)>& element) {
    return parseBytes(bytes, key, &element);
}

OrderedJSON OrderedJSON::parse(std::string_view bytes) {
    return parse(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// MARK: - Writing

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
    return (word & 0x8080808080808080ULL) != 0 || wordHasStringStop(word);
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
