#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/json/OrderedJSONStringScan.h"
#include "Text/Text.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <locale.h>
#include <unordered_map>

namespace korvane {

// ---- Errors ----

OrderedJSON::ParseError::ParseError(std::int64_t offset, std::string reason)
    : Error("Invalid JSON at byte " + std::to_string(offset) + ": " + reason)
    , offset(offset)
    , reason(std::move(reason)) {}

// ---- Parsing ----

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

// Decoded text, built directly as UTF-8. Escaped UTF-16 units are paired here: a high surrogate
// waits for the next unit, and one that finds no low surrogate right after it (or a low surrogate
// on its own) becomes U+FFFD. A raw run never yields a surrogate, so a run between two escapes
// always breaks a pair.
struct DecodedString {
    std::string& out;
    char16_t pendingHigh = 0;

    void replacePending() {
        if (pendingHigh != 0) {
            Text::appendUTF8(0xFFFD, out);
            pendingHigh = 0;
        }
    }

    void appendUnit(char16_t unit) {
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
            replacePending();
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
    }
};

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
            if (OrderedJSONStringScan::wordHasStringStop(word)) {
                return;
            }
            pos_ += 8;
        }
    }

    // One string literal, its opening quote already passed: raw runs are validated and copied
    // whole, each escape decoded on its own.
    void parseString(std::string& out) {
        DecodedString text{out};
        std::size_t runStart = pos_;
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
                appendRun(text, runStart, pos_, pos_ + 1);
                text.replacePending();
                ++pos_;
                return;
            }
            if (c != '\\') {
                fail(pos_, "control character in string");
            }
            appendRun(text, runStart, pos_, pos_);
            parseEscape(text);
            runStart = pos_;
        }
    }

    void appendRun(DecodedString& text, std::size_t start, std::size_t end, std::size_t errorOffset) {
        if (end == start) {
            return;
        }
        std::string_view run(reinterpret_cast<const char*>(data_ + start), end - start);
        if (!Text::isValidUTF8(run)) {
            fail(errorOffset, "invalid UTF-8");
        }
        text.replacePending();
        text.out.append(run);
    }

    // At a backslash: decodes the escape and steps past it.
    void parseEscape(DecodedString& text) {
        const std::size_t backslash = pos_;
        ++pos_;
        if (pos_ >= size_) {
            fail(pos_, "unterminated escape");
        }
        switch (data_[pos_]) {
        case '"':
            text.appendUnit(u'"');
            break;
        case '\\':
            text.appendUnit(u'\\');
            break;
        case '/':
            text.appendUnit(u'/');
            break;
        case 'b':
            text.appendUnit(u'\b');
            break;
        case 'f':
            text.appendUnit(u'\f');
            break;
        case 'n':
            text.appendUnit(u'\n');
            break;
        case 'r':
            text.appendUnit(u'\r');
            break;
        case 't':
            text.appendUnit(u'\t');
            break;
        case 'u': {
            const std::size_t digits = backslash + 2;
            text.appendUnit(hexUnitAt(digits));
            pos_ = digits + 3;
            break;
        }
        default:
            fail(backslash + 2, "invalid escape");
        }
        ++pos_;
    }

    // The UTF-16 unit of the four hex digits of a \u escape.
    char16_t hexUnitAt(std::size_t digits) {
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
        return static_cast<char16_t>(unit);
    }

    // After an element or a member: true at a ',' (another follows), false at the closing
    // bracket, both passed.
    bool moreItems(unsigned char close, const char* endReason, const char* expectedReason) {
        skipWhitespace();
        if (pos_ >= size_) {
            fail(pos_, endReason);
        }
        unsigned char c = data_[pos_];
        if (c == ',') {
            ++pos_;
            return true;
        }
        if (c == close) {
            ++pos_;
            return false;
        }
        fail(pos_, expectedReason);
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
        do {
            elements.emplace_back();
            parseValue(elements.back(), depth + 1);
        } while (moreItems(']', "unexpected end of array", "expected ',' or ']'"));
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
            if (!moreItems('}', "unexpected end of object", "expected ',' or '}'")) {
                break;
            }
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
        // The loop of parseArray, each element handed over instead of kept.
        do {
            OrderedJSON element;
            parseValue(element, depth + 1);
            (*element_)(std::move(element));
        } while (moreItems(']', "unexpected end of array", "expected ',' or ']'"));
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

} // namespace korvane
