#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace korvane::Text {

// Locale-aware ordering of UTF-8 texts by the Unicode collation algorithm with the locale's
// tailoring, at the default strength: not case-folded, digits compared one by one (not as
// numbers). One collator is used by one thread at a time; make one per job.
class Collator {
public:
    // The collator of the process's locale (ICU's default locale, taken from the environment).
    static Collator processLocale();
    // The collator of a locale named by its identifier ("en_US", "sv"); an unknown name falls back
    // to the root collation.
    static Collator forLocale(const char* localeID);
    // The order a file manager lists names in, in that locale: letter case ignored (accents
    // still count) and runs of digits compared by their value, so "Photo 9" comes before
    // "Photo 10".
    static Collator localizedStandard(const char* localeID);

    Collator(Collator&&) noexcept;
    Collator& operator=(Collator&&) noexcept;
    ~Collator();

    // Negative when a orders before b, 0 when they collate equal, positive after.
    int compare(std::string_view a, std::string_view b) const;
    bool ordersBefore(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
    // The text's sort key: two keys compared byte by byte (as std::string compares) order as
    // `compare` orders their texts. For sorting many texts, where each is keyed once instead of
    // being compared anew in every comparison.
    std::string sortKey(std::string_view text) const;
    // The same key put after what `keys` holds: the keys of many texts in one buffer take a few
    // allocations for all of them, not one each.
    void appendSortKey(std::string_view text, std::string& keys) const;

private:
    struct State;
    explicit Collator(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace korvane::Text
