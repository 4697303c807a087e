#pragma once

#include "Base/Error.h"

#include <memory>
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

    const std::string& pattern() const noexcept { return pattern_; }

private:
    struct Compiled;
    std::string pattern_;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace korvane::Text
