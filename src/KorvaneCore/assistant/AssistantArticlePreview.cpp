/*
 * Builds the article card from a tool's output and reduces its markdown to a short plain excerpt.
 * Both factories return nothing for a failed call and otherwise go through the constructor, which
 * computes the excerpt from the content. plainExcerpt splits the text into lines, strips each with
 * plainLine, joins what is left and cuts it by user-perceived characters. Lines are handled singly
 * because the pattern for headings, quotes and lists is anchored to the start of the text it is
 * given.
 */
#include "KorvaneCore/assistant/AssistantArticlePreview.h"

#include "KorvaneCore/assistant/AlbumArticleToolOutputs.h"
#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/Regex.h"
#include "Text/Text.h"

#include <utility>
#include <vector>

namespace korvane {

namespace {

// Every line break Unicode knows, a carriage return and line feed counting as one.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    // The views point into `text`, so the caller's buffer must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    // Ends the line at `at` and skips the break. A second break in a row finds at == start and
    // adds nothing, so "a\r\n\r\nb" yields just "a" and "b".
    auto cut = [&](std::size_t breakLength) {
        if (at > start) {
            lines.push_back(text.substr(start, at - start));
        }
        at += breakLength;
        start = at;
    };
    while (at < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\r') {
            cut(at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
        } else if (c == '\n' || c == '\v' || c == '\f') {
            cut(1);
        } else if (text.substr(at, 2) == "\xC2\x85") {
            // U+0085 takes two bytes in UTF-8, U+2028 and U+2029 take three. substr shortens
            // itself near the end of the text, so these comparisons can't read past it.
            cut(2);
        } else if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") {
            cut(3);
        } else {
            ++at;
        }
    }
    if (at > start) {
        lines.push_back(text.substr(start, at - start));
    }
    return lines;
}

struct Replacement {
    Text::Regex expression;
    const char* with;
};

// The order matters. Images go before links, or the link pattern would turn "![alt](url)" into
// "!alt". Leading marks repeat within one match, so "> - ## Title" becomes "Title", and they go
// before the bare asterisks, which would otherwise take the star of a "* " item and leave its
// blank. Single underscores come last and only count next to a non-word character or an edge, so
// "snake_case_name" keeps its own.
const std::vector<Replacement>& markdownReplacements() {
    static const std::vector<Replacement> replacements{
        {Text::Regex(R"(!\[[^\]]*\]\([^)]*\))"), ""},
        {Text::Regex(R"(^(?:#{1,6}\s+|>\s?|[-*+]\s+|\d+[.)]\s+)+)"), ""},
        {Text::Regex(R"(\[([^\]]*)\]\([^)]*\))"), "$1"},
        {Text::Regex(R"(<[^>]+>)"), ""},
        {Text::Regex(R"(\*\*|__|~~|`|\*)"), ""},
        {Text::Regex(R"((^|\W)_(\S[^_]*)_(\W|$))"), "$1$2$3"},
    };
    return replacements;
}

std::string replaced(const Text::Regex& expression, std::string_view text, std::string_view with) {
    // Without a result from the regex the text stays as it was, so one failed step doesn't lose
    // the line.
    if (auto out = expression.replacingMatches(text, with)) {
        return std::move(*out);
    }
    return std::string(text);
}

std::optional<std::string> plainLine(std::string_view line) {
    static const Text::Regex rule(R"(^[-*_ ]{3,}$)");
    std::string_view trimmed = Text::trimmingSpacesAndTabs(line);
    // Drops fence lines, though not the code between them, and horizontal rules. The rule test
    // must come before the replacements: none of them matches "---", which would then land in the
    // excerpt.
    if (trimmed.starts_with("```") || trimmed.starts_with("~~~") || rule.search(trimmed)) {
        return std::nullopt;
    }
    std::string out(trimmed);
    for (const auto& replacement : markdownReplacements()) {
        out = replaced(replacement.expression, out, replacement.with);
    }
    // Checked after the replacements because a line with nothing but an image has no text left by
    // now.
    return trimmedNonEmpty(out);
}

std::optional<std::string> stringMember(const std::optional<JSONValue>& input, const char* key) {
    if (!input) {
        return std::nullopt;
    }
    if (const JSONValue* member = (*input)[key]; member && member->stringValue()) {
        return *member->stringValue();
    }
    return std::nullopt;
}

} // namespace

std::string_view AssistantArticlePreview::rawValue(Status status) noexcept {
    // Anything but draft reads as published, so a third status would need its own text here and in
    // statusFromRawValue.
    return status == Status::draft ? "draft" : "published";
}

std::optional<AssistantArticlePreview::Status>
AssistantArticlePreview::statusFromRawValue(std::string_view rawValue) noexcept {
    if (rawValue == "draft") {
        return Status::draft;
    }
    if (rawValue == "published") {
        return Status::published;
    }
    return std::nullopt;
}

AssistantArticlePreview::Status JSONCoder<AssistantArticlePreview::Status>::decode(const JSONValue& value) {
    if (const std::string* text = value.stringValue()) {
        if (auto status = AssistantArticlePreview::statusFromRawValue(*text)) {
            return *status;
        }
    }
    throw AssistantDecodingError({}, "Cannot initialize Status from an unknown value");
}

// The excerpt reads this->content because the parameter of the same name has been moved from by
// then. Members are initialized in the order of their declaration, so `excerpt` must stay declared
// after `content`.
AssistantArticlePreview::AssistantArticlePreview(std::int64_t albumId, std::string albumName,
                                                 std::string title, std::string content,
                                                 std::optional<std::string> language,
                                                 std::optional<Status> status, std::optional<bool> created,
                                                 bool truncated)
    : albumId(albumId)
    , albumName(std::move(albumName))
    , title(std::move(title))
    , content(std::move(content))
    , language(std::move(language))
    , status(status)
    , created(created)
    , truncated(truncated)
    , excerpt(plainExcerpt(this->content, excerptLimit)) {}

std::optional<AssistantArticlePreview>
AssistantArticlePreview::fromReadArticle(const GetAlbumArticleOutput& output) {
    if (!output.success || !output.hasArticle) {
        return std::nullopt;
    }
    // A missing title or text becomes an empty string, while `created` stays unset because a read
    // creates nothing.
    return AssistantArticlePreview(output.albumId, output.albumName, output.title.value_or(""),
                                   output.content.value_or(""), output.language, output.status, std::nullopt,
                                   output.truncated);
}

std::optional<AssistantArticlePreview>
AssistantArticlePreview::fromSavedArticle(const SaveAlbumArticleOutput& output,
                                          const std::optional<JSONValue>& input) {
    if (!output.success) {
        return std::nullopt;
    }
    // The output's title wins and the input's only fills in for an empty one; without either the
    // title is empty. The language follows the same order, but is trimmed first, so a blank one
    // counts as missing.
    std::string title = !output.title.empty() ? output.title : stringMember(input, "title").value_or("");
    std::optional<std::string> language = trimmedNonEmpty(output.language);
    if (!language) {
        if (auto sent = stringMember(input, "language")) {
            language = trimmedNonEmpty(*sent);
        }
    }
    // The text comes from the input and not from a shortened answer, hence truncated is false.
    return AssistantArticlePreview(output.albumId, output.albumName, std::move(title),
                                   stringMember(input, "content").value_or(""), std::move(language),
                                   Status::draft, output.created, false);
}

std::string AssistantArticlePreview::plainExcerpt(std::string_view text, std::size_t limit) {
    static const Text::Regex whiteRun(R"(\s+)");
    static const Text::Regex edges(R"(^[\p{White_Space}\p{P}]+|[\p{White_Space}\p{P}]+$)");
    std::string joined;
    for (std::string_view line : nonEmptyLines(text)) {
        if (auto plain = plainLine(line)) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += *plain;
        }
    }
    // Runs of white space shrink to one blank before counting, so they don't use up the limit.
    std::string collapsed = replaced(whiteRun, joined, " ");
    if (Text::graphemeCount(collapsed) <= limit) {
        return collapsed;
    }
    // `head` is a view into `collapsed`, which must stay unchanged until the last line has copied
    // from it.
    std::string_view head = Text::graphemePrefix(collapsed, limit);
    if (std::size_t blank = head.rfind(' '); blank != std::string_view::npos) {
        // Backs up to the last blank only if more than three fifths of the limit remain. With a
        // limit of 220 that means at least 133 characters; a blank after 40 followed by one long
        // word is ignored and the word is cut at 220.
        if (Text::graphemeCount(head.substr(0, blank)) > limit * 3 / 5) {
            head = head.substr(0, blank);
        }
    }
    // Strips blanks and punctuation at both ends, so a cut after "Hello," reads "Hello…". The mark
    // comes on top of the limit: 220 characters with nothing to strip give 221.
    return replaced(edges, head, "") + "…";
}

} // namespace korvane
