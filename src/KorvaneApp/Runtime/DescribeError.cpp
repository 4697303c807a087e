#include "KorvaneApp/Runtime/DescribeError.h"

#include "Base/FindError.h"
#include "KorvaneApp/Runtime/ServiceFailureText.h"
#include "KorvaneHome/logging/LogRedactor.h"
#include "Text/Regex.h"
#include "Text/Text.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

namespace {

struct RedactionRule {
    std::string_view pattern;
    std::string_view replacement;
};

// Applied in this order, each to every match in the whole text; the patterns set the
// case-insensitive flag inline.
constexpr std::array<RedactionRule, 2> redactionRules = {{
    {R"((?i)(authorization\s*[:=]\s*bearer\s+)[^\s,;]+)", "$1[REDACTED]"},
    {R"((?i)((?:access|refresh)?token|password)(\s*[:=]\s*)[^\s,;]+)", "$1$2[REDACTED]"},
}};

// The rules compiled once; a rule whose pattern does not compile is left out.
const std::vector<std::pair<Text::Regex, std::string_view>>& compiledRules() {
    static const auto rules = [] {
        std::vector<std::pair<Text::Regex, std::string_view>> compiled;
        for (const RedactionRule& rule : redactionRules) {
            try {
                compiled.emplace_back(Text::Regex(rule.pattern), rule.replacement);
            } catch (const Text::Regex::PatternError&) {
            }
        }
        return compiled;
    }();
    return rules;
}

} // namespace

std::string redactSecrets(std::string_view text) {
    std::string result(text);
    for (const auto& [regex, replacement] : compiledRules()) {
        // A rule that cannot be applied leaves the text as it is.
        if (auto replaced = regex.replacingMatches(result, replacement)) {
            result = std::move(*replaced);
        }
    }
    // The rules above miss keys written as JSON, where a quote stands between the key and its
    // colon: a server message quoting {"password":"x"} or "refreshToken": "…" would reach the
    // screen in the clear. The logger's redactor masks exactly those.
    static const LogRedactor jsonKeys;
    if (result.find('"') != std::string::npos) {
        result = jsonKeys.redactText(result);
    }
    return result;
}

std::string cutToCharacters(std::string_view text, std::size_t limit) {
    return std::string(Text::graphemePrefix(text, limit));
}

std::string describeError(const std::exception_ptr& error, std::string_view fallback) {
    std::string text;
    if (auto service = sessionErrorText(error)) {
        text = std::move(*service);
    } else if (error) {
        if (const auto* e = findError<std::exception>(error)) {
            text = e->what();
        }
    }
    if (text.empty()) {
        text = std::string(fallback);
    }
    return cutToCharacters(redactSecrets(text), errorMessageLimit);
}

} // namespace korvane
