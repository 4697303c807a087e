#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One run of a line's inline markdown: its characters (UTF-8) and what marks them.
struct MarkdownInlineSpan {
    std::string text;
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<std::string> link; // the destination as written

    bool operator==(const MarkdownInlineSpan&) const = default;
};

// The inline markdown of one line (emphasis, strong emphasis, code, strikethrough, links), read
// as if the line stood in the middle of a paragraph: nothing in it starts a block (a list
// number, a heading mark, a link definition, an indentation), and its leading and trailing
// spaces and tabs stay as text. Raw HTML stays literal; an image shows its alt text and its
// address is never looked at. The one place the markdown parser is reached from.
std::vector<MarkdownInlineSpan> parseMarkdownInline(std::string_view line);

} // namespace korvane
