/*
 * Classifies every UTF-16 unit of a text by running static patterns over the whole text and
 * painting their matches into one vector. The patterns for scalars, quoted strings and keys keep
 * the part to colour in group 1, which reaches a callback as a range. Comments take a separate
 * path, because a "#" has to be checked against the quoted ranges before it counts.
 */
#include "KorvaneApp/Settings/ConfigHighlighting.h"

#include <QRegularExpression>
#include <algorithm>

namespace korvane {

namespace {

// The value must end its line, apart from blanks and a comment: "port: 80 # web" yields 80, while
// "wait: 80ms" yields nothing.
const QRegularExpression& scalarRule() {
    static const QRegularExpression rule(
        QStringLiteral(R"((?m)(?:^[ \t]*-|:)[ \t]+(-?\d+(?:\.\d+)?|true|false|null|~)[ \t]*(?:#.*)?$)"));
    return rule;
}
const QRegularExpression& quotedRule() {
    static const QRegularExpression rule(
        QStringLiteral(R"((?m)(?:^[ \t]*-|:)[ \t]+("(?:[^"\\\n]|\\.)*"|'(?:[^'\n]|'')*'))"));
    return rule;
}
const QRegularExpression& keyRule() {
    static const QRegularExpression rule(
        QStringLiteral(R"((?m)^[ \t]*(?:-[ \t]+)?([A-Za-z0-9_.-]+)(?=:(?:[ \t]|$)))"));
    return rule;
}
const QRegularExpression& commentStartRule() {
    static const QRegularExpression rule(QStringLiteral(R"((?<![^ \t\r\n])#)"));
    return rule;
}

template <class F> void forEachGroup(const QRegularExpression& rule, const QString& text, F&& visit) {
    if (!rule.isValid()) {
        return;
    }
    auto matches = rule.globalMatch(text);
    while (matches.hasNext()) {
        auto match = matches.next();
        // The start is -1 when group 1 took no part in the match.
        if (match.capturedStart(1) >= 0) {
            visit(ConfigTextRange{static_cast<int>(match.capturedStart(1)),
                                  static_cast<int>(match.capturedLength(1))});
        }
    }
}

bool inside(int location, const ConfigTextRange& range) {
    return location >= range.location && location < range.location + range.length;
}

} // namespace

std::vector<ConfigTextRange> yamlCommentRanges(const QString& text) {
    if (!quotedRule().isValid() || !commentStartRule().isValid()) {
        return {};
    }
    std::vector<ConfigTextRange> quoted;
    forEachGroup(quotedRule(), text, [&](ConfigTextRange range) { quoted.push_back(range); });
    std::vector<ConfigTextRange> comments;
    auto starts = commentStartRule().globalMatch(text);
    while (starts.hasNext()) {
        const int location = static_cast<int>(starts.next().capturedStart());
        // Matches come from left to right, so checking the last comment is enough: "# a # b" gives
        // one range.
        if (!comments.empty() && inside(location, comments.back())) {
            continue;
        }
        // In `name: "a # b"` the quoted range starts at 6 with length 7, so the "#" at 9 is
        // skipped.
        if (std::any_of(quoted.begin(), quoted.end(),
                        [&](const auto& range) { return inside(location, range); })) {
            continue;
        }
        int end = location;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') {
            ++end;
        }
        comments.push_back({location, end - location});
    }
    return comments;
}

std::vector<ConfigTokenKind> configTokenKinds(const QString& text) {
    std::vector<ConfigTokenKind> kinds(static_cast<std::size_t>(text.size()), ConfigTokenKind::plain);
    auto paint = [&](ConfigTextRange range, ConfigTokenKind kind) {
        for (int i = range.location; i < range.location + range.length; ++i) {
            kinds[static_cast<std::size_t>(i)] = kind;
        }
    };
    // Painting overwrites, so the order decides: in "# port: 80" the 80 is first a scalar, then
    // part of the comment.
    forEachGroup(scalarRule(), text, [&](ConfigTextRange range) { paint(range, ConfigTokenKind::scalar); });
    forEachGroup(quotedRule(), text, [&](ConfigTextRange range) { paint(range, ConfigTokenKind::quoted); });
    forEachGroup(keyRule(), text, [&](ConfigTextRange range) { paint(range, ConfigTokenKind::key); });
    for (const auto& range : yamlCommentRanges(text)) {
        paint(range, ConfigTokenKind::comment);
    }
    return kinds;
}

} // namespace korvane
