#include "KorvaneCore/json/JSONValue.h"

#include "Text/Text.h"

// GCC 12 reports a moved-from std::variant of this shape as maybe uninitialised when the parser
// events are inlined; the warning is a known false positive of that compiler.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

namespace korvane {

namespace {

// Matches the nesting limit of the platform parsers the service's payloads were designed against;
// it also keeps every recursive walk over a value (printing, hashing, freeing) within the stack.
constexpr std::size_t maximumDepth = 512;

constexpr double twoToThe63 = 9223372036854775808.0;

bool isWholeInt64(double d) {
    return std::isfinite(d) && d == std::trunc(d) && d >= -twoToThe63 && d < twoToThe63;
}

// Builds a JSONValue straight from the parser's events, without an intermediate document.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Builder(std::size_t heldLimit = std::numeric_limits<std::size_t>::max())
        : heldLimit_(heldLimit) {}

    JSONValue result;

    bool null() override { return holds(0) && put(JSONValue()); }
    bool boolean(bool value) override { return holds(0) && put(JSONValue(value)); }
    bool number_integer(number_integer_t value) override {
        return holds(0) && put(JSONValue(std::int64_t(value)));
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (!holds(0)) {
            return false;
        }
        if (value > static_cast<number_unsigned_t>(INT64_MAX)) {
            return put(JSONValue(static_cast<double>(value)));
        }
        return put(JSONValue(static_cast<std::int64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override {
        if (!holds(0)) {
            return false;
        }
        if (isWholeInt64(value)) {
            return put(JSONValue(static_cast<std::int64_t>(value)));
        }
        return put(JSONValue(value));
    }
    bool string(string_t& value) override { return holds(value.size()) && put(JSONValue(std::move(value))); }
    bool binary(binary_t&) override { return holds(0) && put(JSONValue()); }
    bool start_object(std::size_t) override { return holds(0) && open(JSONValue::Object{}); }
    bool key(string_t& value) override {
        // Counted as `heldBytes` counts a member: its entry and its key, beside its value.
        held_ += JSONValue::memberRoom + value.size();
        if (held_ > heldLimit_) {
            return tooLarge();
        }
        keys_.back() = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return holds(0) && open(JSONValue::Array{}); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error_ = "The data couldn’t be read because it isn’t in the correct format. (" +
                 std::string(ex.what()) + ", at byte " + std::to_string(position) + ")";
        return false;
    }

    const std::string& error() const { return error_; }
    bool isTooLarge() const { return tooLarge_; }

private:
    // One more value with `text` bytes of its own, as `heldBytes` counts it.
    bool holds(std::size_t text) {
        held_ += JSONValue::valueRoom + text;
        return held_ <= heldLimit_ || tooLarge();
    }
    bool tooLarge() {
        tooLarge_ = true;
        error_ = "The data is larger than is read.";
        return false;
    }

    bool open(JSONValue container) {
        if (stack_.size() >= maximumDepth) {
            error_ = "The data couldn’t be read because it is nested too deeply.";
            return false;
        }
        stack_.push_back(std::move(container));
        keys_.emplace_back();
        return true;
    }
    bool close() {
        JSONValue done = std::move(stack_.back());
        stack_.pop_back();
        keys_.pop_back();
        return put(std::move(done));
    }
    bool put(JSONValue value) {
        if (stack_.empty()) {
            result = std::move(value);
            return true;
        }
        JSONValue& top = stack_.back();
        if (top.kind() == JSONValue::Kind::array) {
            arrays(top).push_back(std::move(value));
        } else {
            objects(top).insert_or_assign(keys_.back(), std::move(value));
        }
        return true;
    }
    static JSONValue::Array& arrays(JSONValue& v) { return const_cast<JSONValue::Array&>(*v.arrayValue()); }
    static JSONValue::Object& objects(JSONValue& v) {
        return const_cast<JSONValue::Object&>(*v.objectValue());
    }

    std::vector<JSONValue> stack_;
    std::vector<std::string> keys_;
    std::string error_;
    std::size_t heldLimit_;
    std::size_t held_ = 0;
    bool tooLarge_ = false;
};

void writeString(std::string& out, std::string_view text, bool escapeSlashes) {
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            if (escapeSlashes) {
                out += "\\/";
            } else {
                out.push_back('/');
            }
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

// Answers false when the value cannot be written (a number that is not finite).
bool write(std::string& out, const JSONValue& value, const JSONValue::Formatting& f, int depth) {
    auto newline = [&](int level) {
        out.push_back('\n');
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    switch (value.kind()) {
    case JSONValue::Kind::null:
        out += "null";
        return true;
    case JSONValue::Kind::bool_:
        out += *value.boolValue() ? "true" : "false";
        return true;
    case JSONValue::Kind::int_: {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *value.intValue());
        out.append(buffer, end);
        return true;
    }
    case JSONValue::Kind::double_: {
        double d = *value.doubleValue();
        if (!std::isfinite(d)) {
            return false;
        }
        char buffer[32];
        // A whole number is written as its digits, as the service's own writers do: a time stamp
        // of 1700000000 seconds would otherwise come out as 1.7e+09. Beyond 2^53 doubles are no
        // longer whole numbers one by one, and the shortest form is kept.
        bool whole = std::abs(d) < 9007199254740992.0 && d == std::trunc(d);
        auto [end, ec] = whole ? std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed)
                               : std::to_chars(buffer, buffer + sizeof buffer, d);
        out.append(buffer, end);
        return true;
    }
    case JSONValue::Kind::string:
        writeString(out, *value.stringValue(), !f.withoutEscapingSlashes);
        return true;
    case JSONValue::Kind::array: {
        const auto& array = *value.arrayValue();
        out.push_back('[');
        bool first = true;
        for (const auto& element : array) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            if (f.prettyPrinted) {
                newline(depth + 1);
            }
            if (!write(out, element, f, depth + 1)) {
                return false;
            }
        }
        if (f.prettyPrinted && !array.empty()) {
            newline(depth);
        }
        out.push_back(']');
        return true;
    }
    case JSONValue::Kind::object: {
        const auto& object = *value.objectValue();
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : object) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            if (f.prettyPrinted) {
                newline(depth + 1);
            }
            writeString(out, key, !f.withoutEscapingSlashes);
            out += f.prettyPrinted ? " : " : ":";
            if (!write(out, member, f, depth + 1)) {
                return false;
            }
        }
        if (f.prettyPrinted && !object.empty()) {
            newline(depth);
        }
        out.push_back('}');
        return true;
    }
    }
    return false;
}

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements) {
    return Array(elements);
}

JSONValue JSONValue::object(std::initializer_list<std::pair<const std::string, JSONValue>> members) {
    Object object;
    for (const auto& member : members) {
        if (!object.insert(member).second) {
            std::abort(); // a repeated key in a literal is a programming error
        }
    }
    return object;
}

JSONValue JSONValue::fromJSONData(std::string_view bytes) {
    return fromJSONData(bytes, std::numeric_limits<std::size_t>::max());
}

JSONValue JSONValue::fromJSONData(std::string_view bytes, std::size_t heldLimit) {
    Builder builder(heldLimit);
    bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder,
                                        nlohmann::json::input_format_t::json, true);
    if (builder.isTooLarge()) {
        throw TooLarge(builder.error());
    }
    if (!ok) {
        throw ParseError(builder.error().empty()
                             ? "The data couldn’t be read because it isn’t in the correct format."
                             : builder.error());
    }
    return std::move(builder.result);
}

std::optional<JSONValue> JSONValue::fromJSONString(std::string_view text) {
    try {
        return fromJSONData(text);
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

std::optional<bool> JSONValue::boolValue() const {
    if (const auto* b = std::get_if<bool>(&storage_)) {
        return *b;
    }
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::intValue() const {
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&storage_); d && isWholeInt64(*d)) {
        return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const {
    if (const auto* d = std::get_if<double>(&storage_)) {
        return *d;
    }
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) {
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

const std::string* JSONValue::stringValue() const {
    return std::get_if<std::string>(&storage_);
}
const JSONValue::Array* JSONValue::arrayValue() const {
    return std::get_if<Array>(&storage_);
}
const JSONValue::Object* JSONValue::objectValue() const {
    return std::get_if<Object>(&storage_);
}

const JSONValue* JSONValue::operator[](std::string_view key) const {
    const auto* object = objectValue();
    if (!object) {
        return nullptr;
    }
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

const JSONValue* JSONValue::operator[](std::ptrdiff_t position) const {
    const auto* array = arrayValue();
    if (!array || position < 0 || static_cast<std::size_t>(position) >= array->size()) {
        return nullptr;
    }
    return &(*array)[static_cast<std::size_t>(position)];
}

std::string JSONValue::jsonString(Formatting formatting) const {
    std::string out;
    if (!write(out, *this, formatting, 0)) {
        return "null";
    }
    return Text::repairedUTF8(out);
}

std::string JSONValue::jsonString() const {
    return jsonString(Formatting{});
}

std::string JSONValue::compactJSONString() const {
    return jsonString({.prettyPrinted = false, .withoutEscapingSlashes = true});
}

std::string JSONValue::prettyJSONString(std::ptrdiff_t maxLength) const {
    std::string text = jsonString({.prettyPrinted = true, .withoutEscapingSlashes = true});
    if (maxLength < 1) {
        return text;
    }
    std::size_t cut = Text::graphemePrefix(text, static_cast<std::size_t>(maxLength)).size();
    if (cut == text.size()) {
        return text;
    }
    text.resize(cut);
    text += "\n…";
    return text;
}

std::size_t JSONValue::hash() const noexcept {
    std::size_t seed = 0;
    switch (kind()) {
    case Kind::null:
        combine(seed, 0);
        break;
    case Kind::bool_:
        combine(seed, 1);
        combine(seed, *boolValue() ? 1 : 0);
        break;
    case Kind::int_:
        combine(seed, 2);
        combine(seed, std::hash<std::int64_t>{}(std::get<std::int64_t>(storage_)));
        break;
    case Kind::double_: {
        combine(seed, 3);
        double d = std::get<double>(storage_);
        combine(seed, d == 0 ? 0 : std::bit_cast<std::uint64_t>(d));
        break;
    }
    case Kind::string:
        combine(seed, 4);
        combine(seed, std::hash<std::string>{}(std::get<std::string>(storage_)));
        break;
    case Kind::array: {
        combine(seed, 5);
        const auto& array = std::get<Array>(storage_);
        combine(seed, array.size());
        for (const auto& element : array) {
            combine(seed, element.hash());
        }
        break;
    }
    case Kind::object: {
        combine(seed, 6);
        // Summing the members' own hashes makes the result independent of their order.
        std::size_t members = 0;
        for (const auto& [key, member] : std::get<Object>(storage_)) {
            std::size_t entry = std::hash<std::string>{}(key);
            combine(entry, member.hash());
            members += entry;
        }
        combine(seed, members);
        break;
    }
    }
    return seed;
}

static_assert(sizeof(JSONValue) <= JSONValue::valueRoom);

std::size_t JSONValue::heldBytes() const noexcept {
    std::size_t held = valueRoom;
    switch (kind()) {
    case Kind::string:
        held += std::get<std::string>(storage_).size();
        break;
    case Kind::array:
        for (const auto& element : std::get<Array>(storage_)) {
            held += element.heldBytes();
        }
        break;
    case Kind::object:
        for (const auto& [key, member] : std::get<Object>(storage_)) {
            held += memberRoom + key.size() + member.heldBytes();
        }
        break;
    default:
        break;
    }
    return held;
}

} // namespace korvane
