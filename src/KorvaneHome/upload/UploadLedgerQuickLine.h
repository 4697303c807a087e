#pragma once

#include "KorvaneHome/upload/UploadLedgerIndex.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::UploadLedgerScan {

// The line's text as the format reads it: nothing for a blank line. Repairing never turns a
// byte into a line feed nor a line feed into anything else, so repairing one line repairs it as
// repairing the whole run would.
std::optional<std::string> textOf(std::string_view bytes);

// The lines this program writes, and the command-line tool with it, have one form: compact JSON
// with the keys in a fixed order, from brace to brace with nothing to trim. Read in that form alone, a line
// is indexed without building its JSON value, which is most of the time a million lines take; a line in any
// other form, or one that breaks a rule, goes to the full reading, which decides as always.
class QuickLine {
public:
    // `key` is room for the keys as they are hashed, kept from line to line.
    QuickLine(std::string_view text, std::string& key)
        : text_(text)
        , key_(key) {}

    // The strings of a line in that form, each as it stands in the line.
    struct Fields {
        bool removal = false;
        std::string_view scope, path, name, capturedAt; // capturedAt empty: none
    };

    std::optional<Fields> fields();
    std::optional<UploadLedgerContents::Step> step(UploadLedgerIndex::Place place);

private:
    // The keys of uploadLedgerEntryKey and uploadLedgerIdentityKey, hashed.
    std::uint64_t hash(std::initializer_list<std::string_view> parts);

    bool literal(std::string_view expected);
    bool end();

    // A string without escapes, read in place; one with escapes is left to the full reading. The
    // line is read before any repair, so text outside ASCII must be well-formed UTF-8 already.
    bool string(std::string_view& out);

    bool digits();
    // The JSON number grammar, read as the full reading reads it. Where only whether the number is
    // finite counts, one without an exponent and of at most 300 digits is, and its value is not
    // worked out (0 stands for it).
    bool number(double& value, bool finiteIsEnough = false);

    std::string_view text_;
    std::size_t at_ = 0;
    std::string& key_;
};

} // namespace korvane::UploadLedgerScan
