#include "Text/Locale.h"

#include "Text/NumberText.h"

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

std::string Locale::groupedInteger(std::int64_t value) const {
    if (state_->formatter) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::number::FormattedNumber formatted = state_->formatter->formatInt(value, status);
        if (U_SUCCESS(status)) {
            const icu::UnicodeString text = formatted.toString(status);
            if (U_SUCCESS(status)) {
                std::string out;
                text.toUTF8String(out);
                return out;
            }
        }
    }
    // ICU could not format: plain digits still say the number.
    return Text::groupedInteger(value, "");
}

} // namespace korvane::Text
