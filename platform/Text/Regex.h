#pragma once

#include "Base/Error.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::Text {

// A regular expression in ICU's syntax, compiled once and matched from any number of threads at
// the same time. Texts are UTF-8; ill-formed bytes are read as U+FFFD.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
    };

    // The pattern does not compile; the message names the pattern and the reason.
    class PatternError : public Error {
    public:
        using Error::Error;
    };

    // Throws PatternError for a pattern that does not compile.
    explicit Regex(std::string_view pattern);
    Regex(std::string_view pattern, Options options);

    // True when the expression matches somewhere in the text. Without the multi-line option "^"
    // and "$" anchor at the start and the end of the whole text.
    bool search(std::string_view text) const;

    // The text with every match replaced by the replacement, in which "$1" and the like stand for
    // the match's groups and "\" escapes the next character. None when the replacement names a
    // group the expression lacks, or the text is longer than the engine's 2 GiB.
    std::optional<std::string> replacingMatches(std::string_view text, std::string_view replacement) const;

    const std::string& pattern() const noexcept { return pattern_; }

private:
    struct Compiled;
    std::string pattern_;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace korvane::Text
