#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// The value tree of config.yml. Scalars are typed by our own rules rather than by a YAML
// library's tag resolution, so that the application and the command-line tool agree on what
// `on`, `007` or `1_000` mean.
class YAMLValue {
public:
    enum class Kind { bool_, int_, double_, string, sequence, mapping, null };

    struct Entry;
    // Entries in the order their keys first appeared; keys are unique.
    struct Mapping {
        std::vector<Entry> entries;

        // Defined once Entry is complete: a vector of an incomplete type may be declared but
        // not copied, moved or destroyed.
        Mapping() noexcept;
        Mapping(std::vector<Entry> entries) noexcept;
        Mapping(const Mapping& other);
        Mapping(Mapping&& other) noexcept;
        Mapping& operator=(const Mapping& other);
        Mapping& operator=(Mapping&& other) noexcept;
        ~Mapping();

        // The value stored under the key, or null when there is none.
        const YAMLValue* value(std::string_view key) const;
        // A present value replaces the entry in place or appends one; an absent value removes it.
        void set(std::string_view key, std::optional<YAMLValue> value);

        bool operator==(const Mapping&) const;
    };
    using Sequence = std::vector<YAMLValue>;

    // What the reader reports of one scalar.
    enum class ScalarStyle { plain, singleQuoted, doubleQuoted, literal, folded };
    struct ScalarNode {
        std::string text;
        ScalarStyle style = ScalarStyle::plain;
        std::optional<std::string> tag;
    };

    // Why a text is not a config.yml document we accept.
    class ParseError : public Error {
    public:
        explicit ParseError(std::string description)
            : Error(std::move(description)) {}
        const std::string& description() const noexcept { return message(); }
    };

    YAMLValue() = default; // null
    static YAMLValue null() { return YAMLValue(); }
    static YAMLValue boolean(bool value) { return YAMLValue(Storage(std::in_place_index<0>, value)); }
    static YAMLValue integer(std::int64_t value) { return YAMLValue(Storage(std::in_place_index<1>, value)); }
    static YAMLValue number(double value) { return YAMLValue(Storage(std::in_place_index<2>, value)); }
    static YAMLValue string(std::string value) {
        return YAMLValue(Storage(std::in_place_index<3>, std::move(value)));
    }
    static YAMLValue sequence(Sequence items) {
        return YAMLValue(Storage(std::in_place_index<4>, std::move(items)));
    }
    static YAMLValue mapping(Mapping mapping) {
        return YAMLValue(Storage(std::in_place_index<5>, std::move(mapping)));
    }

    Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }

    // The payload of the matching case, or null for any other case.
    const bool* boolValue() const noexcept { return std::get_if<0>(&storage_); }
    const std::int64_t* intValue() const noexcept { return std::get_if<1>(&storage_); }
    const double* doubleValue() const noexcept { return std::get_if<2>(&storage_); }
    const std::string* stringValue() const noexcept { return std::get_if<3>(&storage_); }
    const Sequence* sequenceValue() const noexcept { return std::get_if<4>(&storage_); }
    const Mapping* mappingValue() const noexcept { return std::get_if<5>(&storage_); }

    // The value under the key when this is a mapping; null otherwise.
    const YAMLValue* value(std::string_view key) const;

    // Sets the value at the key path, making mappings on the way and replacing whatever
    // non-mapping stood in their place. An empty path replaces the whole value.
    void setValue(const std::vector<std::string>& path, YAMLValue newValue);

    // Reads one YAML document; an empty text or one of comments only is null.
    // Throws ParseError.
    static YAMLValue parse(std::string_view text);
    static YAMLValue fromScalarNode(const ScalarNode& node);
    static YAMLValue typedScalar(std::string_view text);

    static std::string renderScalar(const YAMLValue& value);
    static void renderEntries(const std::vector<Entry>& entries, int indent, std::vector<std::string>& lines);
    static std::string renderDocument(const YAMLValue& value);

    static bool isPlainSafe(std::string_view text);
    // Whether a key in its written form is too long to be written "key: value".
    static bool needsExplicitKey(std::string_view renderedKey);
    static std::string quoted(std::string_view text);

    // Same case and equal payloads; an int never equals a double, NaN never equals NaN.
    bool operator==(const YAMLValue&) const;

private:
    using Storage = std::variant<bool, std::int64_t, double, std::string, Sequence, Mapping, std::monostate>;
    explicit YAMLValue(Storage storage)
        : storage_(std::move(storage)) {}

    Storage storage_ = std::monostate{};
};

struct YAMLValue::Entry {
    std::string key;
    YAMLValue value;

    bool operator==(const Entry&) const = default;
};

inline YAMLValue::Mapping::Mapping() noexcept = default;
inline YAMLValue::Mapping::Mapping(std::vector<Entry> entries) noexcept
    : entries(std::move(entries)) {}
inline YAMLValue::Mapping::Mapping(const Mapping& other) = default;
inline YAMLValue::Mapping::Mapping(Mapping&& other) noexcept = default;
inline YAMLValue::Mapping& YAMLValue::Mapping::operator=(const Mapping& other) = default;
inline YAMLValue::Mapping& YAMLValue::Mapping::operator=(Mapping&& other) noexcept = default;
inline YAMLValue::Mapping::~Mapping() = default;

} // namespace korvane
