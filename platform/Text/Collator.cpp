/*
 * Orders UTF-8 texts through an ICU collator that a factory opens once and State then owns.
 * Callers either compare two texts directly or build sort keys and compare those as bytes. When no
 * collator could be opened, both routes fall back to the texts' own bytes, so they still agree and
 * neither reports a failure.
 */
#include "Text/Collator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace korvane::Text {

struct Collator::State {
    // Absent only when ICU could not open even the root collation; texts then order by bytes.
    std::unique_ptr<icu::Collator> collator;
};

namespace {

std::unique_ptr<icu::Collator> open(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return collator;
}

// Reduces the result to -1, 0 or 1, since string_view promises only its sign; compare then returns
// the same three values on both of its routes.
int byteOrder(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

Collator::Collator(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
// Defaulted here because destroying the unique_ptr needs the complete State, which the header only
// declares. A moved-from collator has no state, so assign to it before comparing with it again.
Collator::Collator(Collator&&) noexcept = default;
Collator& Collator::operator=(Collator&&) noexcept = default;
Collator::~Collator() = default;

Collator Collator::processLocale() {
    return Collator(std::make_unique<State>(State{open(icu::Locale::getDefault())}));
}

Collator Collator::forLocale(const char* localeID) {
    return Collator(std::make_unique<State>(State{open(icu::Locale(localeID))}));
}

Collator Collator::localizedStandard(const char* localeID) {
    std::unique_ptr<icu::Collator> collator = open(icu::Locale(localeID));
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        // Secondary strength stops before the level that tells letter case apart: "a" and "A"
        // compare as 0, "a" and "á" do not. A sort that must separate such names needs a
        // tie-breaker of its own.
        collator->setStrength(icu::Collator::SECONDARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    return Collator(std::make_unique<State>(State{std::move(collator)}));
}

int Collator::compare(std::string_view a, std::string_view b) const {
    if (!state_->collator) {
        return byteOrder(a, b);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = state_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        return byteOrder(a, b);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

std::string Collator::sortKey(std::string_view text) const {
    std::string key;
    appendSortKey(text, key);
    return key;
}

void Collator::appendSortKey(std::string_view text, std::string& keys) const {
    if (!state_->collator) {
        keys += text;
        return;
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    const std::size_t at = keys.size();
    // A first guess at the size. For 3 bytes of text it is 22; if ICU reports that it needs 30,
    // the second pass has room for 30 and keeps 29.
    std::size_t room = text.size() * 2 + 16;
    for (;;) {
        keys.resize(at + room);
        // The address is taken anew on each pass, because the resize may have moved the buffer.
        const std::int32_t length = state_->collator->getSortKey(
            unicode, reinterpret_cast<std::uint8_t*>(keys.data() + at), static_cast<std::int32_t>(room));
        // No length means no key: the reserved room is cut off first, so what `keys` held before
        // stays intact.
        if (length <= 0) {
            keys.resize(at);
            keys += text;
            return;
        }
        if (static_cast<std::size_t>(length) <= room) {
            // The key ends with a zero byte, which orders nothing.
            keys.resize(at + static_cast<std::size_t>(length) - 1);
            return;
        }
        room = static_cast<std::size_t>(length);
    }
}

} // namespace korvane::Text
