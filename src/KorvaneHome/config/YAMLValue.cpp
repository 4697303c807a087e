#include "KorvaneHome/config/YAMLValue.h"

#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <yaml.h>

namespace korvane {

// ---- Mapping -------------------------------------------------------------------------

const YAMLValue* YAMLValue::Mapping::value(std::string_view key) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->key == key) {
            return &it->value;
        }
    }
    return nullptr;
}

void YAMLValue::Mapping::set(std::string_view key, std::optional<YAMLValue> value) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->key == key) {
            if (value) {
                it->value = std::move(*value);
            } else {
                entries.erase(it);
            }
            return;
        }
    }
    if (value) {
        entries.push_back(Entry{std::string(key), std::move(*value)});
    }
}

bool YAMLValue::Mapping::operator==(const Mapping& other) const {
    return entries == other.entries;
}

bool YAMLValue::operator==(const YAMLValue& other) const {
    return storage_ == other.storage_;
}

const YAMLValue* YAMLValue::value(std::string_view key) const {
    const Mapping* mapping = mappingValue();
    return mapping ? mapping->value(key) : nullptr;
}

void YAMLValue::setValue(const std::vector<std::string>& path, YAMLValue newValue) {
    struct Setter {
        static void apply(YAMLValue& target, const std::vector<std::string>& path, std::size_t at,
                          YAMLValue newValue) {
            if (at == path.size()) {
                target = std::move(newValue);
                return;
            }
            Mapping mapping;
            if (const Mapping* existing = target.mappingValue()) {
                mapping = *existing;
            }
            const std::string& key = path[at];
            YAMLValue child = YAMLValue::mapping({});
            if (const YAMLValue* stored = mapping.value(key)) {
                child = *stored;
            }
            if (at + 1 < path.size() && child.kind() != Kind::mapping) {
                child = YAMLValue::mapping({});
            }
            apply(child, path, at + 1, std::move(newValue));
            mapping.set(key, std::move(child));
            target = YAMLValue::mapping(std::move(mapping));
        }
    };
    Setter::apply(*this, path, 0, std::move(newValue));
}

// ---- Scalar typing -------------------------------------------------------------------

namespace {

bool allOf(std::string_view text, bool (*predicate)(char)) {
    for (char c : text) {
        if (!predicate(c)) {
            return false;
        }
    }
    return true;
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}
bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::int64_t> readInteger(std::string_view text, int base) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> readDouble(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool matchesDecimalFloat(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < text.size() && isDecimalDigit(text[i])) {
            ++i;
        }
        return i - start;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0) {
            return false;
        }
    } else {
        if (digits() == 0) {
            return false;
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            digits();
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

} // namespace

YAMLValue YAMLValue::typedScalar(std::string_view text) {
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
        return null();
    }
    if (text == "true" || text == "True" || text == "TRUE") {
        return boolean(true);
    }
    if (text == "false" || text == "False" || text == "FALSE") {
        return boolean(false);
    }
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (text == ".inf" || text == ".Inf" || text == ".INF" || text == "+.inf" || text == "+.Inf" ||
        text == "+.INF") {
        return number(infinity);
    }
    if (text == "-.inf" || text == "-.Inf" || text == "-.INF") {
        return number(-infinity);
    }
    if (text == ".nan" || text == ".NaN" || text == ".NAN") {
        return number(std::numeric_limits<double>::quiet_NaN());
    }

    std::string_view unsigned_ = text;
    if (!unsigned_.empty() && (unsigned_.front() == '-' || unsigned_.front() == '+')) {
        unsigned_.remove_prefix(1);
    }
    if (!unsigned_.empty() && allOf(unsigned_, isDecimalDigit)) {
        std::string_view digits = text.front() == '+' ? text.substr(1) : text;
        if (auto value = readInteger(digits, 10)) {
            return integer(*value);
        }
    }
    if (text.size() > 2 && text.substr(0, 2) == "0o" && allOf(text.substr(2), isOctalDigit)) {
        if (auto value = readInteger(text.substr(2), 8)) {
            return integer(*value);
        }
    }
    if (text.size() > 2 && text.substr(0, 2) == "0x" && allOf(text.substr(2), isHexDigit)) {
        if (auto value = readInteger(text.substr(2), 16)) {
            return integer(*value);
        }
    }
    if (matchesDecimalFloat(text)) {
        // from_chars takes no leading plus sign, and never depends on the C locale.
        std::string_view digits = text.front() == '+' ? text.substr(1) : text;
        if (auto value = readDouble(digits)) {
            return number(*value);
        }
    }
    return string(std::string(text));
}

YAMLValue YAMLValue::fromScalarNode(const ScalarNode& node) {
    bool stringTag = node.tag && node.tag->size() >= 4 && node.tag->ends_with(":str");
    if (stringTag || node.style != ScalarStyle::plain) {
        return string(node.text);
    }
    return typedScalar(node.text);
}

// ---- Parsing -------------------------------------------------------------------------

namespace {

struct ParserHandle {
    yaml_parser_t parser;
    ParserHandle() { yaml_parser_initialize(&parser); }
    ~ParserHandle() { yaml_parser_delete(&parser); }
    ParserHandle(const ParserHandle&) = delete;
    ParserHandle& operator=(const ParserHandle&) = delete;
};

struct EventHandle {
    yaml_event_t event;
    ~EventHandle() { yaml_event_delete(&event); }
};

std::string describeMark(const yaml_mark_t& mark) {
    return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

std::string readerDescription(const yaml_parser_t& parser) {
    std::string description;
    if (parser.context) {
        description += parser.context;
        description += " at " + describeMark(parser.context_mark) + ": ";
    }
    description += parser.problem ? parser.problem : "unreadable YAML";
    description += " at " + describeMark(parser.problem_mark);
    return description;
}

YAMLValue::ScalarStyle styleOf(yaml_scalar_style_t style) {
    switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
        return YAMLValue::ScalarStyle::singleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
        return YAMLValue::ScalarStyle::doubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
        return YAMLValue::ScalarStyle::literal;
    case YAML_FOLDED_SCALAR_STYLE:
        return YAMLValue::ScalarStyle::folded;
    default:
        return YAMLValue::ScalarStyle::plain;
    }
}

constexpr const char* scalarKeysOnly = "Only scalar keys are supported in config.yml";
constexpr const char* noAliases = "YAML aliases are not supported in config.yml";
constexpr const char* tooDeep = "YAML nesting is too deep for config.yml";

// Values nest as deep as the text does, and taking a tree apart, comparing or rendering it
// goes one call deeper per level: a damaged file nested a hundred thousand levels deep would
// overflow the stack. No configuration comes anywhere near this.
constexpr std::size_t maximumDepth = 512;
// The reader keeps one possible key per open flow collection ("[" or "{") and looks at all of
// them for every token, so its work is the text's length times its flow nesting: a few
// megabytes of items inside five hundred "[" kept it busy for half a minute. Flow collections
// in a configuration nest a few levels at most (JSON written as YAML included); at this depth
// the reader is barely slower than on a flat list.
constexpr std::size_t maximumFlowDepth = 32;

// Builds the tree from the reader's events. The whole text is read to its end, so that a
// syntax error anywhere wins over a construct we refuse earlier on; only nesting beyond the
// limit ends the reading at once (see parse).
class TreeBuilder {
public:
    void scalar(const yaml_event_t& event) {
        if (failure_) {
            return;
        }
        const auto& data = event.data.scalar;
        std::string text(reinterpret_cast<const char*>(data.value), data.length);
        if (!frames_.empty() && frames_.back().expectsKey()) {
            frames_.back().key = std::move(text);
            return;
        }
        YAMLValue::ScalarNode node{std::move(text), styleOf(data.style), std::nullopt};
        if (data.tag) {
            node.tag = reinterpret_cast<const char*>(data.tag);
        }
        deliver(YAMLValue::fromScalarNode(node));
    }

    void start(bool mapping) {
        if (failure_) {
            return;
        }
        if (!frames_.empty() && frames_.back().expectsKey()) {
            failure_ = scalarKeysOnly;
            return;
        }
        frames_.push_back(Frame{mapping, {}, {}, {}, std::nullopt});
    }

    void end() {
        if (failure_) {
            return;
        }
        Frame& top = frames_.back();
        YAMLValue value = top.isMapping ? YAMLValue::mapping(std::move(top.mapping))
                                        : YAMLValue::sequence(std::move(top.items));
        frames_.pop_back();
        deliver(std::move(value));
    }

    void alias() {
        if (failure_) {
            return;
        }
        failure_ = !frames_.empty() && frames_.back().expectsKey() ? scalarKeysOnly : noAliases;
    }

    const char* failure() const { return failure_; }
    YAMLValue takeRoot() { return std::move(root_); }

private:
    struct Frame {
        bool isMapping;
        YAMLValue::Mapping mapping;
        YAMLValue::Sequence items;
        // Where each key of the mapping stands, so that a key written again is found at once:
        // searching the entries for every key would cost time quadratic in their number.
        std::unordered_map<std::string, std::size_t> positions;
        std::optional<std::string> key;
        bool expectsKey() const { return isMapping && !key; }
    };

    void deliver(YAMLValue value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return;
        }
        Frame& top = frames_.back();
        if (top.isMapping) {
            // As Mapping::set: a key written again keeps its first place and takes the last value.
            std::vector<YAMLValue::Entry>& entries = top.mapping.entries;
            auto [at, added] = top.positions.try_emplace(*top.key, entries.size());
            if (added) {
                entries.push_back(YAMLValue::Entry{std::move(*top.key), std::move(value)});
            } else {
                entries[at->second].value = std::move(value);
            }
            top.key.reset();
        } else {
            top.items.push_back(std::move(value));
        }
    }

    std::vector<Frame> frames_;
    YAMLValue root_;
    const char* failure_ = nullptr;
};

} // namespace

YAMLValue YAMLValue::parse(std::string_view text) {
    ParserHandle handle;
    yaml_parser_set_input_string(&handle.parser, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    TreeBuilder builder;
    int documents = 0;
    // Counted here rather than by the builder, which stops counting at its first refusal: the
    // reader's work per token grows with the flow nesting, so a text of nothing but "[" costs
    // time quadratic in its length. Reading no further than the limits keeps any file fast to
    // refuse. A flow collection holds only flow collections, so every collection that ends while
    // some flow collection is open is one of them.
    std::size_t depth = 0;
    std::size_t flowDepth = 0;
    for (;;) {
        EventHandle event;
        if (!yaml_parser_parse(&handle.parser, &event.event)) {
            throw ParseError(readerDescription(handle.parser));
        }
        switch (event.event.type) {
        case YAML_DOCUMENT_START_EVENT:
            if (++documents > 1) {
                throw ParseError("expected a single document in the stream, but found another document at " +
                                 describeMark(event.event.start_mark));
            }
            break;
        case YAML_SCALAR_EVENT:
            builder.scalar(event.event);
            break;
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
            const bool mapping = event.event.type == YAML_MAPPING_START_EVENT;
            const bool flow = mapping ? event.event.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE
                                      : event.event.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE;
            if (++depth > maximumDepth || (flow && ++flowDepth > maximumFlowDepth)) {
                throw ParseError(tooDeep);
            }
            builder.start(mapping);
            break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
            --depth;
            if (flowDepth > 0) {
                --flowDepth;
            }
            builder.end();
            break;
        case YAML_ALIAS_EVENT:
            builder.alias();
            break;
        case YAML_STREAM_END_EVENT:
            if (const char* failure = builder.failure()) {
                throw ParseError(failure);
            }
            return builder.takeRoot();
        default:
            break;
        }
    }
}

// ---- Rendering -----------------------------------------------------------------------

namespace {

// The first and the last scalar of a non-empty text; ill-formed bytes read as U+FFFD.
char32_t firstScalar(std::string_view text) {
    return Text::decodeUTF8(text, 0).scalar;
}

char32_t lastScalar(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    Text::DecodedScalar decoded = Text::decodeUTF8(text, start);
    return start + decoded.length == text.size() ? decoded.scalar : U'\uFFFD';
}

constexpr std::string_view indicatorCharacters = "-?:,[]{}#&*!|>'\"%@`";

// Characters that never stand in a written text as themselves: the controls below U+0020,
// DEL and the C1 controls U+0080-U+009F, which a reader refuses or takes for layout (tab,
// line feed, carriage return, and U+0085 as a line break); U+2028 and U+2029, also line
// breaks to a reader; U+FFFE and U+FFFF, which it refuses; and U+FEFF, a byte order mark,
// which it skips at the start of the stream and of every line.
bool needsEscape(char32_t scalar) {
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 || scalar == 0x2029 ||
           scalar == 0xFEFF || scalar == 0xFFFE || scalar == 0xFFFF;
}

} // namespace

bool YAMLValue::isPlainSafe(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    if (isWhiteSpaceOrNewline(firstScalar(text)) || isWhiteSpaceOrNewline(lastScalar(text))) {
        return false;
    }
    if (indicatorCharacters.find(text.front()) != std::string_view::npos) {
        return false;
    }
    // Keys and whole documents start a line, where "..." and "---" mark a document's end and
    // start.
    if (text.starts_with("...") || text.starts_with("---")) {
        return false;
    }
    if (text.back() == ':') {
        return false;
    }
    if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos ||
        text.find('\t') != std::string_view::npos) {
        return false;
    }
    for (std::size_t at = 0; at < text.size();) {
        Text::DecodedScalar decoded = Text::decodeUTF8(text, at);
        if (decoded.valid && needsEscape(decoded.scalar)) {
            return false;
        }
        at += decoded.length;
    }
    YAMLValue typed = typedScalar(text);
    const std::string* typedText = typed.stringValue();
    return typedText && *typedText == text;
}

std::string YAMLValue::quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    auto appendHex = [&](std::string& out, char32_t scalar, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            out += hex[(scalar >> shift) & 0xF];
        }
    };
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        Text::DecodedScalar decoded = Text::decodeUTF8(text, at);
        const char32_t scalar = decoded.scalar;
        switch (decoded.valid ? scalar : U'\uFFFD') {
        case U'\t':
            out += "\\t";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case 0x85:
            out += "\\N";
            break;
        case 0x2028:
            out += "\\L";
            break;
        case 0x2029:
            out += "\\P";
            break;
        default:
            if (decoded.valid && needsEscape(scalar)) {
                out += scalar <= 0xFF ? "\\x" : "\\u";
                appendHex(out, scalar, scalar <= 0xFF ? 2 : 4);
            } else {
                // Bytes that are not UTF-8 have no YAML form; they are kept as they are, and
                // the text will not read back.
                out.append(text.substr(at, decoded.length));
            }
        }
        at += decoded.length;
    }
    out += '"';
    return out;
}

namespace {

void renderItems(const YAMLValue::Sequence& items, int dashIndent, std::vector<std::string>& lines);

std::string spaces(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

// Appends `nested` (rendered at `nestedIndent`) to `lines`, the first line hung after `head`.
void hang(std::string head, std::vector<std::string>& nested, int nestedIndent,
          std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < nested.size(); ++i) {
        if (i == 0) {
            lines.push_back(head + nested[0].substr(static_cast<std::size_t>(nestedIndent)));
        } else {
            lines.push_back(std::move(nested[i]));
        }
    }
}

void renderItems(const YAMLValue::Sequence& items, int dashIndent, std::vector<std::string>& lines) {
    std::string head = spaces(dashIndent) + "- ";
    for (const YAMLValue& item : items) {
        const YAMLValue::Mapping* mapping = item.mappingValue();
        const YAMLValue::Sequence* sequence = item.sequenceValue();
        std::vector<std::string> nested;
        if (mapping && !mapping->entries.empty()) {
            YAMLValue::renderEntries(mapping->entries, dashIndent + 2, nested);
            hang(head, nested, dashIndent + 2, lines);
        } else if (sequence && !sequence->empty()) {
            // A list inside a list: the inner items hang after the outer dash, their dashes
            // lined up under the first one, which reads back as the same nested list.
            renderItems(*sequence, dashIndent + 2, nested);
            hang(head, nested, dashIndent + 2, lines);
        } else {
            lines.push_back(head + YAMLValue::renderScalar(item));
        }
    }
}

} // namespace

std::string YAMLValue::renderScalar(const YAMLValue& value) {
    switch (value.kind()) {
    case Kind::bool_:
        return *value.boolValue() ? "true" : "false";
    case Kind::int_:
        return std::to_string(*value.intValue());
    case Kind::double_: {
        double d = *value.doubleValue();
        if (std::isnan(d)) {
            return ".nan";
        }
        if (std::isinf(d)) {
            return d > 0 ? ".inf" : "-.inf";
        }
        // The same number text as the JSON state files: 2.0 is written 2.
        return OrderedJSON::formatNumber(d);
    }
    case Kind::string: {
        const std::string& text = *value.stringValue();
        return isPlainSafe(text) ? text : quoted(text);
    }
    case Kind::sequence:
        return "[]";
    case Kind::mapping:
        return "{}";
    case Kind::null:
        return "null";
    }
    return "null";
}

bool YAMLValue::needsExplicitKey(std::string_view renderedKey) {
    // A reader looks for the ":" of an implicit key at most 1,024 characters after the key
    // starts; a longer key must be written "? key" with its value on a ": " line.
    constexpr std::size_t longestImplicitKey = 1024;
    std::size_t characters = 0;
    for (char byte : renderedKey) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80 && ++characters > longestImplicitKey) {
            return true;
        }
    }
    return false;
}

void YAMLValue::renderEntries(const std::vector<Entry>& entries, int indent,
                              std::vector<std::string>& lines) {
    std::string prefix = spaces(indent);
    for (const Entry& entry : entries) {
        std::string key = renderScalar(string(entry.key));
        const Mapping* mapping = entry.value.mappingValue();
        const Sequence* sequence = entry.value.sequenceValue();
        if (needsExplicitKey(key)) {
            lines.push_back(prefix + "? " + key);
            if (mapping && !mapping->entries.empty()) {
                lines.push_back(prefix + ":");
                renderEntries(mapping->entries, indent + 2, lines);
            } else if (sequence && !sequence->empty()) {
                lines.push_back(prefix + ":");
                renderItems(*sequence, indent + 2, lines);
            } else {
                lines.push_back(prefix + ": " + renderScalar(entry.value));
            }
        } else if (mapping && !mapping->entries.empty()) {
            lines.push_back(prefix + key + ":");
            renderEntries(mapping->entries, indent + 2, lines);
        } else if (sequence && !sequence->empty()) {
            lines.push_back(prefix + key + ":");
            renderItems(*sequence, indent + 2, lines);
        } else {
            lines.push_back(prefix + key + ": " + renderScalar(entry.value));
        }
    }
}

std::string YAMLValue::renderDocument(const YAMLValue& value) {
    const Mapping* mapping = value.mappingValue();
    if (mapping && !mapping->entries.empty()) {
        std::vector<std::string> lines;
        renderEntries(mapping->entries, 0, lines);
        std::string text;
        for (const std::string& line : lines) {
            text += line;
            text += '\n';
        }
        return text;
    }
    if (value.isNull() || mapping) {
        return "{}\n";
    }
    return renderScalar(value) + "\n";
}

} // namespace korvane
