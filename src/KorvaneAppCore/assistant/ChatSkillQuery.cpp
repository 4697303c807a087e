/*
 * Finds the "/" token by decoding the draft into scalars that remember their byte offsets and
 * scanning them from the end. The query and the draft without its token are both cut at the offset
 * that scan returns, so they agree on where the token starts. Matching skills against a query is a
 * separate step that works on names first and slugs second. Nothing is kept between calls.
 */
#include "KorvaneAppCore/assistant/ChatSkillQuery.h"

#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <algorithm>

namespace korvane::ChatSkillQuery {

namespace {

struct Scalar {
    std::size_t offset;
    char32_t value;
};

std::vector<Scalar> scalars(std::string_view text) {
    std::vector<Scalar> out;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto decoded = Text::decodeUTF8(text, offset);
        out.push_back({offset, decoded.scalar});
        offset += decoded.length;
    }
    return out;
}

// Whether the scalar at `index` joins the next one into one user-perceived character: a "/"
// with a combining mark is no "/".
bool joinsNext(std::string_view text, const std::vector<Scalar>& all, std::size_t index) {
    if (index + 1 >= all.size()) {
        return false;
    }
    // The end of the next scalar, or of the text when there is none after it, so exactly two
    // scalars are counted.
    const auto end = index + 2 < all.size() ? all[index + 2].offset : text.size();
    return Text::graphemeCount(text.substr(all[index].offset, end - all[index].offset)) == 1;
}

} // namespace

std::optional<std::size_t> tokenStart(std::string_view draft) {
    const auto all = scalars(draft);
    for (std::size_t i = all.size(); i-- > 0;) {
        if (all[i].value != U'/') {
            continue;
        }
        if (joinsNext(draft, all, i)) {
            // Such a "/" is passed over, and the search goes on to its left.
            continue;
        }
        const bool spaceAfter = std::any_of(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end(),
                                            [](const Scalar& s) { return isWhiteSpaceOrNewline(s.value); });
        if (spaceAfter) {
            return std::nullopt;
        }
        // The last plain "/" decides alone: "/a/b" gives none, because the "/" before "b" follows
        // a letter and the earlier one is not tried.
        if (i > 0 && !isWhiteSpaceOrNewline(all[i - 1].value)) {
            return std::nullopt;
        }
        return all[i].offset;
    }
    return std::nullopt;
}

std::optional<std::string> query(std::string_view draft) {
    const auto start = tokenStart(draft);
    if (!start) {
        return std::nullopt;
    }
    // "/" is one byte in UTF-8, so adding 1 lands on the next scalar.
    return std::string(draft.substr(*start + 1));
}

std::string removingToken(std::string_view draft) {
    const auto start = tokenStart(draft);
    return std::string(start ? draft.substr(0, *start) : draft);
}

std::vector<AssistantSkillOption> filter(const std::vector<AssistantSkillOption>& skills,
                                         std::string_view query) {
    const std::string needle = Text::lowercased(trimWhiteSpaceAndNewlines(query));
    if (needle.empty()) {
        return skills;
    }
    std::vector<AssistantSkillOption> matches;
    for (const auto& skill : skills) {
        if (Text::lowercased(skill.name).find(needle) != std::string::npos) {
            matches.push_back(skill);
        }
    }
    const auto byName = matches.size();
    for (const auto& skill : skills) {
        // Recomputed each round because push_back may move the vector's storage. Only the name
        // matches are searched, so a skill matching both ways appears once.
        const auto taken = matches.begin() + static_cast<std::ptrdiff_t>(byName);
        if (std::find(matches.begin(), taken, skill) == taken &&
            Text::lowercased(skill.slug).find(needle) != std::string::npos) {
            matches.push_back(skill);
        }
    }
    return matches;
}

} // namespace korvane::ChatSkillQuery
