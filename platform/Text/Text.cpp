/*
 * Decodes, checks, repairs, normalizes, folds, trims and cuts UTF-8 text. One strict decoder,
 * `decodeAt`, sits under validation, repair, trimming and the counting of scalars, so they agree
 * on where an ill-formed sequence ends. Normalization answers ASCII at once, repairs ill-formed
 * bytes and only then hands the text to ICU, while case work goes through ICU's UTF-16 strings and
 * back. Grapheme work has a shortcut for ASCII, then uses a break iterator, and falls back to
 * scalars when the iterator cannot be had.
 */
#include "Text/Text.h"

#include "Base/Error.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace korvane::Text {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Reads eight bytes at a time: most text the system handles is ASCII, and this keeps
// validation of long ASCII runs close to memory speed.
std::size_t asciiPrefixLength(std::string_view text) noexcept {
    const char* data = text.data();
    std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        // A copy may start at any address, while reading through a cast pointer would need an
        // aligned one.
        std::memcpy(&word, data + i, 8);
        // The mask holds the top bit of each of the eight bytes, which ASCII never sets, so the
        // machine's byte order does not matter.
        if (word & 0x8080808080808080ULL) {
            break;
        }
    }
    // Finds the exact end inside the word that stopped the loop, and covers a tail shorter than
    // eight bytes. For "abcdefghi" followed by C3 A9 (11 bytes) one word passes, a second does not
    // fit, and this loop takes the "i" and stops at 9.
    while (i < size && static_cast<unsigned char>(data[i]) < 0x80) {
        ++i;
    }
    return i;
}

// Well-formed UTF-8 after the table of the Unicode standard (Table 3-7): the second byte's
// range depends on the lead byte so that overlong forms, surrogates and values above
// U+10FFFF are refused.
DecodedScalar decodeAt(const unsigned char* p, std::size_t available) noexcept {
    // The lead is read before `available` is looked at, so the caller must offer at least one
    // byte.
    unsigned char lead = p[0];
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t need;
    // These bounds hold for the second byte alone; later bytes may be anything from 80 to BF.
    unsigned char low = 0x80, high = 0xBF;
    char32_t scalar;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        scalar = lead & 0x0F;
        if (lead == 0xE0) {
            // E0 followed by 80 to 9F would spell a value below U+0800, which two bytes can hold.
            low = 0xA0;
        } else if (lead == 0xED) {
            // ED followed by A0 to BF would spell the surrogates, U+D800 to U+DFFF.
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        scalar = lead & 0x07;
        if (lead == 0xF0) {
            // F0 followed by 80 to 8F would spell a value below U+10000, which three bytes can
            // hold.
            low = 0x90;
        } else if (lead == 0xF4) {
            // F4 90 would already begin at U+110000.
            high = 0x8F;
        }
    } else {
        // Stray continuation bytes, C0 and C1 (which could only begin overlong forms) and F5 to FF
        // end here and use up one byte.
        return {replacementCharacter, 1, false};
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        if (i >= available) {
            // A text that ends too early counts the bytes that fitted so far: E2 82 at the end
            // gives length 2.
            return {replacementCharacter, i, false};
        }
        unsigned char byte = p[i];
        unsigned char lo = i == 1 ? low : 0x80;
        unsigned char hi = i == 1 ? high : 0xBF;
        if (byte < lo || byte > hi) {
            // The byte that does not fit is left out of the length, since it may begin the next
            // scalar: E2 82 41 gives length 2, and 41 is then read as "A".
            return {replacementCharacter, i, false};
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives
        // U+00E9.
        scalar = (scalar << 6) | (byte & 0x3F);
    }
    return {scalar, need + 1, true};
}

// The instance belongs to ICU and is shared, so callers get a reference and must not delete it.
// Missing data throws rather than returning text that was never normalized.
const icu::Normalizer2& normalizer(bool composed) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || instance == nullptr) {
        throw Error(std::string("Unicode normalization data is unavailable: ") + u_errorName(status));
    }
    return *instance;
}

// Does the work of `nfc` and `nfd`. ASCII is the same in both forms and comes back as a plain
// copy; an empty text takes that way too.
std::string normalized(std::string_view text, bool composed) {
    if (isASCII(text)) {
        return std::string(text);
    }
    std::string input;
    if (!isValidUTF8(text)) {
        input = repairedUTF8(text);
        // From here on the view points into `input`, which therefore has to live until the
        // normalizer is done.
        text = input;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    normalizer(composed).normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                                       sink, nullptr, status);
    if (U_FAILURE(status)) {
        throw Error(std::string("Unicode normalization failed: ") + u_errorName(status));
    }
    return out;
}

// The prefix of at most `count` scalar values, for when the break iterator cannot be had: it
// still never splits a UTF-8 sequence.
std::string_view scalarPrefix(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < count && end < text.size(); ++n) {
        // A length is at least 1 even for an ill-formed byte, so the loop moves on each time, and
        // it never passes the end of the text.
        end += decodeUTF8(text, end).length;
    }
    return text.substr(0, end);
}

} // namespace

bool isASCII(std::string_view text) noexcept {
    return asciiPrefixLength(text) == text.size();
}

bool isValidUTF8(std::string_view text) noexcept {
    std::size_t i = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (i < text.size()) {
        // Alternates between skipping an ASCII run and decoding one scalar, so only the non-ASCII
        // part pays for full decoding.
        i += asciiPrefixLength(text.substr(i));
        if (i == text.size()) {
            return true;
        }
        DecodedScalar decoded = decodeAt(bytes + i, text.size() - i);
        if (!decoded.valid) {
            return false;
        }
        i += decoded.length;
    }
    return true;
}

DecodedScalar decodeUTF8(std::string_view text, std::size_t offset) noexcept {
    return decodeAt(reinterpret_cast<const unsigned char*>(text.data()) + offset, text.size() - offset);
}

std::string repairedUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    // Everything before `copied` is already in `out` or has been replaced. Good bytes are not
    // copied one by one but as a block when the next bad sequence turns up.
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        i += asciiPrefixLength(text.substr(i));
        if (i == text.size()) {
            break;
        }
        DecodedScalar decoded = decodeAt(bytes + i, text.size() - i);
        if (!decoded.valid) {
            if (out.empty()) {
                out.reserve(text.size() + 8);
            }
            // For "a", FF, "b" this appends "a" and U+FFFD and sets `copied` to 2; the "b" follows
            // after the loop.
            out.append(text.substr(copied, i - copied));
            appendUTF8(replacementCharacter, out);
            copied = i + decoded.length;
        }
        i += decoded.length;
    }
    // A replacement moves `copied` to at least 1, so zero means that nothing was ill-formed and
    // the input can be returned as it stands.
    if (copied == 0) {
        return std::string(text);
    }
    out.append(text.substr(copied));
    return out;
}

void appendUTF8(char32_t scalar, std::string& out) {
    // Checked before the length is chosen, because the three-byte branch below would otherwise
    // encode a surrogate.
    if ((scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF) {
        scalar = replacementCharacter;
    }
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        char bytes[2] = {static_cast<char>(0xC0 | (scalar >> 6)), static_cast<char>(0x80 | (scalar & 0x3F))};
        out.append(bytes, 2);
    } else if (scalar < 0x10000) {
        // U+20AC gives E2 from its top four bits, 82 from the middle six and AC from the lowest
        // six.
        char bytes[3] = {static_cast<char>(0xE0 | (scalar >> 12)),
                         static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (scalar & 0x3F))};
        out.append(bytes, 3);
    } else {
        char bytes[4] = {
            static_cast<char>(0xF0 | (scalar >> 18)), static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)), static_cast<char>(0x80 | (scalar & 0x3F))};
        out.append(bytes, 4);
    }
}

std::string nfc(std::string_view text) {
    return normalized(text, true);
}

std::string nfd(std::string_view text) {
    return normalized(text, false);
}

bool isNFC(std::string_view text) {
    if (isASCII(text)) {
        return true;
    }
    // Ill-formed text counts as not normalized. `canonicallyEqual` depends on that: such a text
    // then goes through `nfc`, which repairs it.
    if (!isValidUTF8(text)) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    bool result = normalizer(true).isNormalizedUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    return U_SUCCESS(status) && result;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    bool asciiA = isASCII(a);
    bool asciiB = isASCII(b);
    if (asciiA && asciiB) {
        return false;
    }
    // Two different texts that are both already composed cannot be equivalent, which
    // spares the normalizer's allocations for the common case of distinct keys.
    if ((asciiA || isNFC(a)) && (asciiB || isNFC(b))) {
        return false;
    }
    // Reached when at least one side is not in composed form or is ill-formed. Both are repaired
    // first, so a lone FF equals a text holding U+FFFD.
    return nfc(a) == nfc(b);
}

bool isLetterMarkOrNumber(char32_t scalar) noexcept {
    // The general category is turned into a single bit, so one test against the three joined masks
    // covers all their subcategories.
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isNumeric(char32_t scalar) noexcept {
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

namespace {

bool isSpaceOrTab(char32_t scalar) noexcept {
    // A tab is a control character in Unicode, not a space separator, and so has to be named
    // apart.
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

} // namespace

namespace {

// Trims whole scalars from both ends and returns a view into the same bytes, valid as long as they
// are. An ill-formed sequence stops the trimming on its side and is kept.
std::string_view trimmedBy(std::string_view text, bool (*trims)(char32_t)) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = decodeUTF8(text, begin);
        if (!decoded.valid || !trims(decoded.scalar)) {
            break;
        }
        begin += decoded.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last scalar: past its continuation bytes.
        std::size_t start = end - 1;
        // Continuation bytes have the form 10xxxxxx. For U+3000 (E3 80 80) this steps back twice
        // to E3; `begin` bounds it, so the front that was already trimmed is not read again.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        auto decoded = decodeUTF8(text, start);
        // The decoded scalar must end exactly at `end`. Otherwise the bytes stepped over include
        // stray continuation bytes, and cutting at `start` would drop more than one scalar.
        if (start + decoded.length != end || !decoded.valid || !trims(decoded.scalar)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace

std::string_view trimmingSpacesAndTabs(std::string_view text) {
    return trimmedBy(text, isSpaceOrTab);
}

std::string_view trimmingBytes(std::string_view text, std::string_view bytes) noexcept {
    const std::size_t first = text.find_first_not_of(bytes);
    // Covers an empty text and one made up of the given bytes alone. Past this point some byte is
    // kept, so the search from the back finds one too.
    if (first == std::string_view::npos) {
        return {};
    }
    // For "  a b " and " " the first kept byte is at 2 and the last at 4, so three bytes, "a b",
    // remain.
    return text.substr(first, text.find_last_not_of(bytes) - first + 1);
}

std::string joinedNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        // Tests the output rather than the part's position, so empty parts at the front leave no
        // leading separator.
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) {
        return std::nullopt;
    }
    return text;
}

bool hasText(const std::optional<std::string>& text) noexcept {
    return text && !text->empty();
}

std::string lowercased(std::string_view text) {
    std::string out;
    // The root locale keeps the result the same on every machine: "I" becomes "i", not the dotless
    // letter that Turkish rules give.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string uppercased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string titleCased(std::string_view text) {
    const icu::UnicodeString whole =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    icu::UnicodeString out;
    bool wordStart = true;
    // Steps by code point, so a character stored as a surrogate pair is handled as one.
    for (std::int32_t index = 0; index < whole.length(); index = whole.moveIndex32(index, 1)) {
        const UChar32 c = whole.char32At(index);
        // This mapping is one character to one, unlike `uppercased`: a "ß" at the start of a word
        // stays "ß".
        out.append(wordStart ? u_toupper(c) : c);
        // Set after the character is written, so it speaks for the next one; several blanks in a
        // row keep it true.
        wordStart = u_isUWhiteSpace(c);
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

std::string capitalized(std::string_view text) {
    const icu::UnicodeString whole =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    icu::UnicodeString out;
    std::int32_t index = 0;
    // Cuts the text into alternating runs of white space and of other characters. The character at
    // `index` belongs to its own run by definition, so `end` moves at least once and the loop
    // ends.
    while (index < whole.length()) {
        std::int32_t end = index;
        const bool space = u_isUWhiteSpace(whole.char32At(index));
        while (end < whole.length() && static_cast<bool>(u_isUWhiteSpace(whole.char32At(end))) == space) {
            end = whole.moveIndex32(end, 1);
        }
        icu::UnicodeString run(whole, index, end - index);
        if (!space) {
            // The word as one piece: its very first character is title-cased even when it is no
            // letter, and everything after it is lower-cased.
            run.toTitle(nullptr, icu::Locale::getRoot(),
                        U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT);
        }
        out.append(run);
        index = end;
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    if (text.size() <= count) {
        return text; // no more bytes than characters wanted: nothing to cut
    }
    // Between two ASCII characters there is always a boundary, except inside CR LF: an ASCII
    // start spares opening a break iterator, which costs more than the rest of a metadata read.
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    // Looks at `count` + 1 bytes, since the one after the cut matters as well: for "e" with a
    // combining acute and a count of 1, the second byte is not ASCII and the shortcut is refused.
    // The size check above keeps `text[count]` inside the text.
    bool plain = true;
    for (std::size_t i = 0; i <= count && plain; ++i) {
        plain = ascii(text[i]) && !(i > 0 && text[i - 1] == '\r' && text[i] == '\n');
    }
    if (plain) {
        return text.substr(0, count);
    }
    // The iterator's positions are 32-bit; a longer text is never cut in practice, and a cut by
    // scalars keeps it well-formed.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return scalarPrefix(text, count);
    }
    // ICU calls do nothing once `status` holds a failure, so a single check after the three steps
    // is enough.
    UErrorCode status = U_ZERO_ERROR;
    // Declared before the iterator so that it is closed after it; the iterator reads the text
    // through it.
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
    if (U_SUCCESS(status)) {
        ubrk_setUText(breaks.get(), utext.get(), &status);
    }
    if (U_FAILURE(status)) {
        return scalarPrefix(text, count);
    }
    // The first boundary is 0, which is the answer for a count of 0.
    std::int32_t boundary = ubrk_first(breaks.get());
    for (std::size_t n = 0; n < count; ++n) {
        std::int32_t next = ubrk_next(breaks.get());
        if (next == UBRK_DONE) {
            // The text ran out of clusters before `count` was reached, so nothing is cut.
            return text;
        }
        boundary = next;
    }
    // Over UTF-8 text the iterator's positions are byte offsets.
    return text.substr(0, static_cast<std::size_t>(boundary));
}

namespace {

// Canonical decomposition, combining marks dropped, then full case folding: what is left of a
// text once case and diacritics no longer count.
icu::UnicodeString foldedForSearch(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = normalizer(false).normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()))),
        status);
    icu::UnicodeString bare;
    for (std::int32_t index = 0; index < decomposed.length();) {
        const UChar32 scalar = decomposed.char32At(index);
        // Decomposition has split "é" into "e" and U+0301, and only the latter is a non-spacing
        // mark. Spacing marks, which some scripts use for vowels, are kept.
        if (u_charType(scalar) != U_NON_SPACING_MARK) {
            bare.append(scalar);
        }
        // Two units for a surrogate pair and one otherwise; a fixed step of one would read the
        // second half of a pair as a character.
        index += U16_LENGTH(scalar);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    return bare;
}

} // namespace

std::string foldedCaseAndWidth(std::string_view text) {
    const icu::UnicodeString whole =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatibility = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString narrowed;
    for (std::int32_t index = 0; index < whole.length();) {
        const UChar32 scalar = whole.char32At(index);
        index += U16_LENGTH(scalar);
        icu::UnicodeString one(scalar);
        // Only the width forms take their compatibility mapping; ligatures, superscripts and the
        // like stay as they are.
        const bool widthForm = scalar == 0x3000 || (scalar >= 0xFF00 && scalar <= 0xFFEF);
        if (widthForm && compatibility != nullptr && U_SUCCESS(status)) {
            // A status of its own for each character, so that one failed mapping leaves that
            // character as it was without ending the mapping of the rest.
            UErrorCode mapped = U_ZERO_ERROR;
            icu::UnicodeString ordinary = compatibility->normalize(one, mapped);
            if (U_SUCCESS(mapped)) {
                one = ordinary;
            }
        }
        narrowed.append(one);
    }
    narrowed.foldCase(U_FOLD_CASE_DEFAULT);
    std::string out;
    narrowed.toUTF8String(out);
    // Mapping one character at a time can leave a base and its mark apart: half-width U+FF76
    // U+FF9E becomes U+30AB U+3099, which composes here to U+30AC.
    return nfc(out);
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view search) {
    const icu::UnicodeString needle = foldedForSearch(search);
    // Also true for a search made up of non-spacing marks alone, since folding leaves nothing of
    // it.
    if (needle.isEmpty()) {
        return true;
    }
    // Both sides went through the same folding, so a plain search is enough: "cafe" is found at 4
    // in "mon cafe".
    return foldedForSearch(text).indexOf(needle) >= 0;
}

} // namespace korvane::Text

namespace korvane::Text {

std::size_t graphemeCount(std::string_view text) {
    // In ASCII only CR LF joins two characters into one cluster, so without it the bytes are the
    // count.
    if (isASCII(text) && text.find("\r\n") == std::string_view::npos) {
        return text.size();
    }
    // Beyond the iterator's 32-bit positions the scalars are counted instead, matching how
    // `graphemePrefix` cuts such a text.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        std::size_t scalars = 0;
        for (std::size_t i = 0; i < text.size(); i += decodeUTF8(text, i).length) {
            ++scalars;
        }
        return scalars;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
    if (U_SUCCESS(status)) {
        ubrk_setUText(breaks.get(), utext.get(), &status);
    }
    std::size_t count = 0;
    if (U_FAILURE(status)) {
        for (std::size_t i = 0; i < text.size(); i += decodeUTF8(text, i).length) {
            ++count;
        }
        return count;
    }
    // Each further boundary closes one cluster, so the steps after the first boundary are the
    // count; an empty text took the ASCII way above.
    ubrk_first(breaks.get());
    while (ubrk_next(breaks.get()) != UBRK_DONE) {
        ++count;
    }
    return count;
}

} // namespace korvane::Text
