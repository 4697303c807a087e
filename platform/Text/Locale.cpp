#include "Text/Locale.h"

#include "Text/NumberText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

namespace korvane::Text {

// A localized number formatter is immutable and may format on many threads at once, so one is
// made per locale and shared by every copy.
struct Locale::State {
    std::optional<icu::number::LocalizedNumberFormatter> formatter;
};

Locale::Locale(std::string identifier, std::shared_ptr<const State> state)
    : identifier_(std::move(identifier))
    , state_(std::move(state)) {}

Locale Locale::named(std::string_view identifier) {
    std::string name(identifier);
    auto state = std::make_shared<State>();
    const icu::Locale locale(name.c_str());
    if (!locale.isBogus()) {
        state->formatter =
            icu::number::NumberFormatter::withLocale(locale).precision(icu::number::Precision::integer());
    }
    return Locale(std::move(name), std::move(state));
}

Locale Locale::current() {
    return named(icu::Locale::getDefault().getName());
}

namespace {

std::optional<std::string> utf8(const icu::number::FormattedNumber& formatted, UErrorCode& status) {
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string Locale::groupedInteger(std::int64_t value) const {
    if (state_->formatter) {
        UErrorCode status = U_ZERO_ERROR;
        if (auto text = utf8(state_->formatter->formatInt(value, status), status)) {
            return *std::move(text);
        }
    }
    // ICU could not format: plain digits still say the number.
    return Text::groupedInteger(value, "");
}

std::string Locale::decimal(double value, int maxFractionDigits) const {
    if (!std::isfinite(value)) {
        value = 0;
    }
    const int digits = std::clamp(maxFractionDigits, 0, 15);
    if (state_->formatter) {
        // ICU rounds the shortest decimal that reads back as the double, so 1.25 is a true tie
        // and goes up, as sizes do everywhere else.
        const auto formatter = state_->formatter->precision(icu::number::Precision::maxFraction(digits))
                                   .roundingMode(UNUM_ROUND_HALFUP);
        UErrorCode status = U_ZERO_ERROR;
        if (auto text = utf8(formatter.formatDouble(value, status), status)) {
            return *std::move(text);
        }
    }
    return Text::fixedDecimalTrimmed(value, digits);
}

} // namespace korvane::Text
