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

    const std::string& identifier() const noexcept { return identifier_; }

    // The integer in the locale's decimal digits with its grouping and no decimals:
    // 1234567 reads "1,234,567" in en_US and "1.234.567" in de_DE.
    std::string groupedInteger(std::int64_t value) const;

    bool operator==(const Locale& other) const noexcept { return identifier_ == other.identifier_; }

private:
    struct State;
    Locale(std::string identifier, std::shared_ptr<const State> state);
    std::string identifier_;
    std::shared_ptr<const State> state_;
};

} // namespace korvane::Text
