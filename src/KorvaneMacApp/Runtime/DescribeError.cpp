#include "KorvaneMacApp/Runtime/DescribeError.h"

#include "KorvaneHome/LogRedactor.h"
#include "KorvaneMacApp/Runtime/ServiceFailureText.h"
#include "Text/ReplacingMatches.h"
#include "Text/Text.h"

#include <array>
#include <optional>
#include <utility>

namespace korvane {

namespace {

// In this order; the second would otherwise take "bearer" for the token's value.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> redactionRules = {{
    {R"((?i)(authorization\s*[:=]\s*bearer\s+)[^\s,;]+)", "$1[REDACTED]"},
    {R"((?i)((?:access|refresh)?token|password)(\s*[:=]\s*)[^\s,;]+)", "$1$2[REDACTED]"},
}};

} // namespace

std::string redactSecrets(std::string_view text) {
    std::string result(text);
    for (const auto& [pattern, replacement] : redactionRules) {
        // A rule that cannot be used leaves the text as it is.
        if (auto replaced = Text::replacingMatches(result, pattern, replacement)) {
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
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
    }
    if (text.empty()) {
        text = std::string(fallback);
    }
    return cutToCharacters(redactSecrets(text), errorMessageLimit);
}

} // namespace korvane
