#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvane::Text {

// A locale named by its identifier ("en_US", "de_DE"), for the few texts that are written in a
// locale's own form. It never reads the C locale, so the process's setlocale (which Qt calls)
// changes nothing. Copies share one prepared formatter; any thread may use it at the same time.
class Locale {
public:
    // An identifier ICU does not know behaves as its nearest known parent, down to the root.
    static Locale named(std::string_view identifier);
    // The user's locale as the environment names it (LC_ALL, LC_MESSAGES, LANG), read once by ICU;
    // "C" and an unset environment read as ICU's POSIX English.
    static Locale current();

    const std::string& identifier() const noexcept { return identifier_; }

    // The integer in the locale's decimal digits with its grouping and no decimals:
    // 1234567 reads "1,234,567" in en_US and "1.234.567" in de_DE.
    std::string groupedInteger(std::int64_t value) const;

    // The value with the locale's grouping and decimal mark and at most `maxFractionDigits`
    // decimals, halves rounded up and trailing zeros dropped: 1536.25 with 1 reads "1,536.3" in
    // en_US and "1.536,3" in de_DE; 2.0 reads "2". Not-a-number and infinities read as "0".
    std::string decimal(double value, int maxFractionDigits) const;

    bool operator==(const Locale& other) const noexcept { return identifier_ == other.identifier_; }

private:
    struct State;
    Locale(std::string identifier, std::shared_ptr<const State> state);
    std::string identifier_;
    std::shared_ptr<const State> state_;
};

} // namespace korvane::Text
