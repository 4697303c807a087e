#pragma once

#include "Base/Error.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// Edits config.yml line by line so that a person's comments, blank lines, indentation, key
// order and quoting survive a change. It understands only plain block mappings and gives up
// on anything else; the caller then checks the result and falls back to a full rewrite.
class YAMLDocumentEditor {
public:
    // The editor met a layout it does not edit. Carries no text: callers only test for it.
    class Failure : public Error {
    public:
        enum class Case { unsupportedStructure };
        explicit Failure(Case kind = Case::unsupportedStructure)
            : Error(std::string())
            , kind_(kind) {}
        Case kind() const noexcept { return kind_; }

    private:
        Case kind_;
    };

    // A mapping entry found on one line.
    struct Entry {
        int index = 0;
        int indent = 0;
        std::string key;     // without quotes, trimmed
        std::string keyText; // as written up to and including the colon
        std::string value;   // after the colon, comment removed, trimmed
        std::string comment; // from the spaces before "#" to the end, or empty

        bool operator==(const Entry&) const = default;
    };

    std::vector<std::string> lines;
    bool trailingNewline = true;

    explicit YAMLDocumentEditor(std::string_view text);

    // Replaces the value at the key path with `rendered` (already YAML), or inserts the missing
    // keys at the end of the right block. Throws Failure; the editor is then no longer usable.
    void set(const std::vector<std::string>& path, std::string_view rendered);

    std::string text() const;

    static bool isIgnorable(std::string_view line);
    static int indentation(std::string_view line);
    // (value part, comment part) of what follows a key's colon.
    static std::pair<std::string, std::string> splitComment(std::string_view rest);
    static std::optional<Entry> parseEntry(std::string_view line, int index);
    static bool isReplaceableValue(std::string_view value);

    // Block operations over the half-open line range [start, end).
    std::optional<int> firstContentIndent(int start, int end) const;
    std::pair<int, int> blockRange(const Entry& entry, int end) const;
    int insertionIndex(int start, int end, int fallback) const;
};

} // namespace korvane
