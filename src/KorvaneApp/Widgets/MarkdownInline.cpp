/*
 * Splits one line into runs of text that share the same markdown marks, with md4c as the parser.
 * parseMarkdownInline sets the whitespace at both ends aside and hands the middle to md_parse,
 * which calls back into enterSpan, leaveSpan and text. Those callbacks share one Reader: the span
 * callbacks record what is open, and each piece of text is stamped with the marks open at that
 * moment. If the parse fails, the middle is returned as one plain run, as written.
 */
#include "KorvaneApp/Widgets/MarkdownInline.h"

#include <cstdlib>
#include <md4c.h>
#include <utility>

namespace korvane {

namespace {

// A link with an empty destination still counts as a link, since the optional holds a value.
bool isPlain(const MarkdownInlineSpan& span) {
    return !span.emphasis && !span.strong && !span.code && !span.strikethrough && !span.link;
}

bool isEdgeSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// What the md4c callbacks share through their user pointer. The marks are counters, not flags,
// because spans of one kind can nest: closing the inner one must leave the outer one in force.
struct Reader {
    std::vector<MarkdownInlineSpan> spans;
    int emphasis = 0;
    int strong = 0;
    int code = 0;
    int strikethrough = 0;
    // One entry for each open link or image, innermost last. An image pushes an empty entry so
    // that every closing span has one to pop.
    std::vector<std::optional<std::string>> links;
    // The neutral character put before the line, dropped again from the first text.
    bool dropLead = true;

    // The first text that arrives begins with the one-byte "." that parseMarkdownInline put in
    // front, so one byte is removed, once. Nothing is added if that was the whole piece.
    void append(std::string_view text) {
        if (dropLead && !text.empty()) {
            text.remove_prefix(1);
            dropLead = false;
        }
        if (text.empty()) {
            return;
        }
        MarkdownInlineSpan span;
        span.emphasis = emphasis > 0;
        span.strong = strong > 0;
        span.code = code > 0;
        span.strikethrough = strikethrough > 0;
        // The innermost entry with a destination wins. The empty entry of an image is skipped, so
        // the alt text of an image inside a link carries that link.
        for (auto it = links.rbegin(); it != links.rend(); ++it) {
            if (*it) {
                span.link = *it;
                break;
            }
        }
        if (!spans.empty()) {
            MarkdownInlineSpan& last = spans.back();
            // The parser delivers text in pieces, and equal marks join them again: "a &amp; b"
            // arrives in three parts and ends as the single run "a & b".
            if (last.emphasis == span.emphasis && last.strong == span.strong && last.code == span.code &&
                last.strikethrough == span.strikethrough && last.link == span.link) {
                last.text.append(text);
                return;
            }
        }
        span.text = std::string(text);
        spans.push_back(std::move(span));
    }
};

// A single line needs nothing from its block. Returning 0 tells md4c to go on, while any other
// value would abort the parse.
int enterBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

int leaveBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

int enterSpan(MD_SPANTYPE type, void* detail, void* user) {
    auto& reader = *static_cast<Reader*>(user);
    switch (type) {
    case MD_SPAN_EM:
        ++reader.emphasis;
        break;
    case MD_SPAN_STRONG:
        ++reader.strong;
        break;
    case MD_SPAN_CODE:
        ++reader.code;
        break;
    case MD_SPAN_DEL:
        ++reader.strikethrough;
        break;
    case MD_SPAN_A: {
        const auto* a = static_cast<const MD_SPAN_A_DETAIL*>(detail);
        // The text md4c passes is not null-terminated, so its size has to go along.
        reader.links.emplace_back(std::string(a->href.text, a->href.size));
        break;
    }
    case MD_SPAN_IMG:
        // The alt text is shown as text; the picture is never fetched and links nowhere.
        reader.links.emplace_back(std::nullopt);
        break;
    default:
        break;
    }
    return 0;
}

// Must undo exactly what enterSpan did for the same type; otherwise a mark would stay on for the
// rest of the line.
int leaveSpan(MD_SPANTYPE type, void*, void* user) {
    auto& reader = *static_cast<Reader*>(user);
    switch (type) {
    case MD_SPAN_EM:
        --reader.emphasis;
        break;
    case MD_SPAN_STRONG:
        --reader.strong;
        break;
    case MD_SPAN_CODE:
        --reader.code;
        break;
    case MD_SPAN_DEL:
        --reader.strikethrough;
        break;
    case MD_SPAN_A:
    case MD_SPAN_IMG:
        if (!reader.links.empty()) {
            reader.links.pop_back();
        }
        break;
    default:
        break;
    }
    return 0;
}

// Zero, surrogates and values beyond Unicode become U+FFFD, so the output stays valid UTF-8.
// Larger codes spread over two to four bytes, six bits to each byte after the first: 0xE9 gives C3
// A9.
void appendUtf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
    }
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A character reference: numeric ones and the few names replies use; any other stays as written.
std::string entity(std::string_view ref) {
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"&amp;", "&"},   {"&lt;", "<"},   {"&gt;", ">"},
        {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", "\u00A0"}};
    for (const auto& [name, value] : named) {
        if (ref == name) {
            return std::string(value);
        }
    }
    // The shortest numeric reference, such as "&#9;", has four characters. For "&#x41;" the digits
    // are "41", which in base 16 give "A". A number too large for strtoul comes back as its
    // maximum, which appendUtf8 replaces with U+FFFD.
    if (ref.size() > 3 && ref[1] == '#') {
        const bool hex = ref[2] == 'x' || ref[2] == 'X';
        const std::string digits(ref.substr(hex ? 3 : 2, ref.size() - (hex ? 4 : 3)));
        std::string out;
        appendUtf8(out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
        return out;
    }
    return std::string(ref);
}

int text(MD_TEXTTYPE type, const MD_CHAR* chars, MD_SIZE size, void* user) {
    auto& reader = *static_cast<Reader*>(user);
    switch (type) {
    case MD_TEXT_ENTITY:
        reader.append(entity(std::string_view(chars, size)));
        break;
    case MD_TEXT_NULLCHAR:
        // These bytes are U+FFFD in UTF-8, standing in for a null character.
        reader.append("\xEF\xBF\xBD");
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        reader.append(" ");
        break;
    default:
        reader.append(std::string_view(chars, size));
        break;
    }
    return 0;
}

} // namespace

std::vector<MarkdownInlineSpan> parseMarkdownInline(std::string_view line) {
    // A line of nothing but whitespace moves begin up to end. It is then returned whole as the
    // leading run, and the parser is not called.
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isEdgeSpace(line[begin])) {
        ++begin;
    }
    while (end > begin && isEdgeSpace(line[end - 1])) {
        --end;
    }

    std::vector<MarkdownInlineSpan> spans;
    // Adjacent plain runs (edge whitespace and the text beside it) are one.
    auto add = [&spans](MarkdownInlineSpan span) {
        if (span.text.empty()) {
            return;
        }
        if (!spans.empty() && isPlain(spans.back()) && isPlain(span)) {
            spans.back().text.append(span.text);
            return;
        }
        spans.push_back(std::move(span));
    };
    auto plain = [&add](std::string_view s) {
        MarkdownInlineSpan span;
        span.text = std::string(s);
        add(std::move(span));
    };
    plain(line.substr(0, begin));
    if (begin < end) {
        // A punctuation character first keeps the line in the middle of a paragraph: "1234. x"
        // stays text, "[a]: b" defines nothing, "# x" is no heading. Punctuation is what a
        // delimiter run may follow at a line's start, so emphasis reads as it would there.
        std::string source = ".";
        source.append(line.substr(begin, end - begin));
        Reader reader;
        MD_PARSER parser{};
        parser.abi_version = 0;
        parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS;
        parser.enter_block = enterBlock;
        parser.leave_block = leaveBlock;
        parser.enter_span = enterSpan;
        parser.leave_span = leaveSpan;
        parser.text = text;
        // The runs are taken over only on success, so a parse that stopped halfway leaves nothing
        // behind in the result.
        if (md_parse(source.data(), static_cast<MD_SIZE>(source.size()), &parser, &reader) == 0) {
            for (auto& span : reader.spans) {
                add(std::move(span));
            }
        } else {
            plain(line.substr(begin, end - begin));
        }
    }
    // Added last to keep the order of the line: " **a** b " gives a plain " ", a strong "a" and a
    // plain " b ", the trailing space joined to the text before it.
    plain(line.substr(end));
    return spans;
}

} // namespace korvane
