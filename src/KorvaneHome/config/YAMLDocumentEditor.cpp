#include "KorvaneHome/config/YAMLDocumentEditor.h"

#include "KorvaneHome/config/YAMLValue.h"

namespace korvane {

namespace {

// Length of the space-separator or tab that ends at / starts at the given end of the text,
// or 0. Covers U+0020, U+00A0, U+1680, U+2000–U+200A, U+202F, U+205F, U+3000 and tab.
std::size_t blankAtStart(std::string_view s) {
    if (s.empty()) {
        return 0;
    }
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s[0] == ' ' || s[0] == '\t') {
        return 1;
    }
    if (s.size() >= 2 && b(0) == 0xC2 && b(1) == 0xA0) {
        return 2;
    }
    if (s.size() >= 3) {
        if (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) {
            return 3; // U+1680
        }
        if (b(0) == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xAF)) {
            return 3; // U+2000–U+200A, U+202F
        }
        if (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) {
            return 3; // U+205F
        }
        if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) {
            return 3; // U+3000
        }
    }
    return 0;
}

std::size_t blankAtEnd(std::string_view s) {
    for (std::size_t size : {1u, 2u, 3u}) {
        if (s.size() >= size && blankAtStart(s.substr(s.size() - size)) == size) {
            return size;
        }
    }
    return 0;
}

std::string_view trim(std::string_view s) {
    while (std::size_t n = blankAtStart(s)) {
        s.remove_prefix(n);
    }
    while (std::size_t n = blankAtEnd(s)) {
        s.remove_suffix(n);
    }
    return s;
}

bool isNullText(std::string_view value) {
    return value == "~" || value == "null" || value == "Null" || value == "NULL";
}

[[noreturn]] void unsupported() {
    throw YAMLDocumentEditor::Failure(YAMLDocumentEditor::Failure::Case::unsupportedStructure);
}

} // namespace

YAMLDocumentEditor::YAMLDocumentEditor(std::string_view text) {
    trailingNewline = text.empty() || text.back() == '\n';
    if (text.empty()) {
        return;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (start == text.size()) {
            break; // the final line feed ends the last line; it starts no new one
        }
    }
}

std::string YAMLDocumentEditor::text() const {
    if (lines.empty()) {
        return std::string();
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        out += lines[i];
    }
    if (trailingNewline) {
        out += '\n';
    }
    return out;
}

bool YAMLDocumentEditor::isIgnorable(std::string_view line) {
    std::string_view trimmed = trim(line);
    return trimmed.empty() || trimmed.front() == '#' || trimmed == "---";
}

int YAMLDocumentEditor::indentation(std::string_view line) {
    int count = 0;
    while (static_cast<std::size_t>(count) < line.size() && line[static_cast<std::size_t>(count)] == ' ') {
        ++count;
    }
    return count;
}

std::pair<std::string, std::string> YAMLDocumentEditor::splitComment(std::string_view rest) {
    bool inSingle = false;
    bool inDouble = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        char before = i == 0 ? ' ' : rest[i - 1];
        if (c == '"') {
            if (!inSingle && before != '\\') {
                inDouble = !inDouble;
            }
        } else if (c == '\'') {
            if (!inDouble) {
                inSingle = !inSingle;
            }
        } else if (c == '#' && !inSingle && !inDouble && (before == ' ' || before == '\t')) {
            std::size_t commentStart = i;
            while (commentStart > 0 && (rest[commentStart - 1] == ' ' || rest[commentStart - 1] == '\t')) {
                --commentStart;
            }
            return {std::string(rest.substr(0, commentStart)), std::string(rest.substr(commentStart))};
        }
    }
    return {std::string(rest), std::string()};
}

std::optional<YAMLDocumentEditor::Entry> YAMLDocumentEditor::parseEntry(std::string_view line, int index) {
    if (isIgnorable(line)) {
        return std::nullopt;
    }
    Entry entry;
    entry.index = index;
    entry.indent = indentation(line);
    std::string_view content = line.substr(static_cast<std::size_t>(entry.indent));
    if (content == "-" || content.starts_with("- ")) {
        return std::nullopt;
    }
    std::size_t colon = std::string_view::npos;
    if (content.front() == '"' || content.front() == '\'') {
        std::size_t close = content.find(content.front(), 1);
        if (close == std::string_view::npos || close + 1 >= content.size() || content[close + 1] != ':') {
            return std::nullopt;
        }
        entry.key = std::string(content.substr(1, close - 1));
        colon = close + 1;
    } else {
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (content[i] == '#' && i > 0 && content[i - 1] == ' ') {
                return std::nullopt; // only a comment after some text
            }
            if (content[i] == ':' &&
                (i + 1 == content.size() || content[i + 1] == ' ' || content[i + 1] == '\t')) {
                colon = i;
                break;
            }
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        entry.key = std::string(trim(content.substr(0, colon)));
    }
    if (entry.key.empty()) {
        return std::nullopt;
    }
    entry.keyText = std::string(content.substr(0, colon + 1));
    auto [value, comment] = splitComment(content.substr(colon + 1));
    entry.value = std::string(trim(value));
    entry.comment = std::move(comment);
    return entry;
}

bool YAMLDocumentEditor::isReplaceableValue(std::string_view value) {
    if (value.empty()) {
        return true;
    }
    char first = value.front();
    if (std::string_view("[{|>&*!").find(first) != std::string_view::npos) {
        return false;
    }
    if (first == '"' || first == '\'') {
        return value.size() >= 2 && value.back() == first;
    }
    return true;
}

std::optional<int> YAMLDocumentEditor::firstContentIndent(int start, int end) const {
    for (int i = start; i < end; ++i) {
        if (!isIgnorable(lines[static_cast<std::size_t>(i)])) {
            return indentation(lines[static_cast<std::size_t>(i)]);
        }
    }
    return std::nullopt;
}

std::pair<int, int> YAMLDocumentEditor::blockRange(const Entry& entry, int end) const {
    int blockEnd = entry.index + 1;
    for (int i = entry.index + 1; i < end; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (isIgnorable(line)) {
            continue;
        }
        if (indentation(line) <= entry.indent) {
            break;
        }
        blockEnd = i + 1;
    }
    return {entry.index + 1, blockEnd};
}

int YAMLDocumentEditor::insertionIndex(int start, int end, int fallback) const {
    for (int i = end - 1; i >= start; --i) {
        if (!isIgnorable(lines[static_cast<std::size_t>(i)])) {
            return i + 1;
        }
    }
    return fallback;
}

void YAMLDocumentEditor::set(const std::vector<std::string>& path, std::string_view rendered) {
    if (path.empty()) {
        unsupported();
    }
    int start = 0;
    int end = static_cast<int>(lines.size());
    int parentIndent = -1;
    int parentLine = -1;
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        const std::string& key = path[depth];
        const bool last = depth + 1 == path.size();

        std::optional<int> firstIndent = firstContentIndent(start, end);
        int childIndent = firstIndent && *firstIndent > parentIndent ? *firstIndent
                          : parentIndent == -1                       ? 0
                                                                     : parentIndent + 2;

        std::optional<Entry> match;
        for (int i = end - 1; i >= start && !match; --i) {
            auto entry = parseEntry(lines[static_cast<std::size_t>(i)], i);
            if (entry && entry->indent == childIndent && entry->key == key) {
                match = std::move(entry);
            }
        }

        if (!match) {
            int at = insertionIndex(start, end, parentLine + 1);
            std::vector<std::string> added;
            int indent = childIndent;
            for (std::size_t j = depth; j < path.size(); ++j, indent += 2) {
                const std::string& name = path[j];
                const std::string written = YAMLValue::isPlainSafe(name) ? name : YAMLValue::quoted(name);
                if (YAMLValue::needsExplicitKey(written)) {
                    // Written only in the explicit form, which these lines are not: the whole
                    // document is written afresh instead.
                    unsupported();
                }
                std::string line = std::string(static_cast<std::size_t>(indent), ' ') + written + ":";
                if (j + 1 == path.size()) {
                    line += " ";
                    line += rendered;
                }
                added.push_back(std::move(line));
            }
            if (lines.size() == 1 && trim(lines[0]) == "{}") {
                lines = std::move(added);
            } else {
                lines.insert(lines.begin() + at, added.begin(), added.end());
            }
            return;
        }

        std::string& line = lines[static_cast<std::size_t>(match->index)];
        std::string indentText(static_cast<std::size_t>(match->indent), ' ');
        auto [blockStart, blockEnd] = blockRange(*match, end);
        if (!last) {
            if (!match->value.empty()) {
                if (!isNullText(match->value)) {
                    unsupported();
                }
                line = indentText + match->keyText + match->comment;
            }
            start = blockStart;
            end = blockEnd;
            parentIndent = match->indent;
            parentLine = match->index;
            continue;
        }
        for (int i = blockStart; i < blockEnd; ++i) {
            if (!isIgnorable(lines[static_cast<std::size_t>(i)])) {
                unsupported();
            }
        }
        if (!isReplaceableValue(match->value)) {
            unsupported();
        }
        line = indentText + match->keyText + " " + std::string(rendered) + match->comment;
        return;
    }
}

} // namespace korvane
