#include "KorvaneCore/photo/ExifCaptureFields.h"

#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane {

namespace {

// User-perceived characters: a digit with a combining mark is one character, and no digit. At
// most the few a field is made of, kept in place: every photo of a large folder is read this
// way, on many threads at once.
struct Characters {
    static constexpr std::size_t capacity = 19;
    std::array<std::string_view, capacity> items{};
    std::size_t count = 0;

    std::size_t size() const { return count; }
    std::string_view operator[](std::size_t at) const { return items[at]; }
};

Characters characters(std::string_view text, std::size_t atMost) {
    Characters out;
    atMost = std::min(atMost, Characters::capacity);
    // Plain ASCII, as cameras write it, is a character a byte: between two ASCII characters only CR
    // LF does not break, and a combining mark after the last one taken would join it, so the byte
    // after them is looked at too. No grapheme rules to run for each of them.
    const std::string_view asked = text.substr(0, std::min(text.size(), atMost + 1));
    if (std::all_of(asked.begin(), asked.end(),
                    [](char c) { return c != '\r' && (unsigned char)c < 0x80; })) {
        const std::size_t count = std::min(atMost, text.size());
        for (; out.count < count; ++out.count) {
            out.items[out.count] = text.substr(out.count, 1);
        }
        return out;
    }
    while (!text.empty() && out.count < atMost) {
        auto first = Text::graphemePrefix(text, 1);
        out.items[out.count++] = first;
        text.remove_prefix(first.size());
    }
    return out;
}

// Decimal integer parsing as the platform's own: an optional sign, then ASCII digits only.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> parseCharacters(const Characters& chars, std::size_t from, std::size_t count) {
    std::string joined;
    for (std::size_t i = from; i < from + count; ++i) {
        joined += chars[i];
    }
    return parseInteger(joined);
}

// Days since 1970-01-01 of a proleptic Gregorian date, by 400-year eras with years that start
// in March, and back.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * ((m + 9) % 12) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year, month, day;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

struct LocalDateTime {
    std::int64_t year, month, day, hour, minute, second;
};

std::optional<LocalDateTime> parseExifDateTime(std::string_view text) {
    auto chars = characters(text, 19);
    if (chars.size() < 19) {
        return std::nullopt;
    }
    // Anything after the seconds (some cameras append a fraction) is not read.
    constexpr std::array<std::pair<std::size_t, std::string_view>, 5> separators{
        {{4, ":"}, {7, ":"}, {10, " "}, {13, ":"}, {16, ":"}}};
    for (auto [at, separator] : separators) {
        if (chars[at] != separator) {
            return std::nullopt;
        }
    }
    auto year = parseCharacters(chars, 0, 4);
    auto month = parseCharacters(chars, 5, 2);
    auto day = parseCharacters(chars, 8, 2);
    auto hour = parseCharacters(chars, 11, 2);
    auto minute = parseCharacters(chars, 14, 2);
    auto second = parseCharacters(chars, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *hour < 0 || *hour > 23 || *minute < 0 ||
        *minute > 59 || *second < 0 || *second > 59) {
        return std::nullopt;
    }
    // A day the month does not have (2023:02:29) does not survive the round trip.
    auto civil = civilFromDays(daysFromCivil(*year, *month, *day));
    if (civil.year != *year || civil.month != *month || civil.day != *day) {
        return std::nullopt;
    }
    return LocalDateTime{*year, *month, *day, *hour, *minute, *second};
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

bool ExifCaptureFields::isEmpty() const {
    return !dateTimeOriginal || dateTimeOriginal->empty();
}

std::optional<std::string> ExifCaptureFields::captureDate(bool withSubseconds) const {
    if (!dateTimeOriginal) {
        return std::nullopt;
    }
    auto trimmed = Text::trimmingSpacesAndTabs(*dateTimeOriginal);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    auto local = parseExifDateTime(trimmed);
    if (!local) {
        return std::nullopt;
    }
    auto offset = CaptureIdentity::offsetMinutes(offsetTimeOriginal);
    if (!offset) {
        offset = CaptureIdentity::offsetMinutes(offsetTime);
    }
    const std::int64_t nanoseconds =
        withSubseconds ? CaptureIdentity::subsecondNanoseconds(subsecTimeOriginal) : 0;
    const std::int64_t seconds = daysFromCivil(local->year, local->month, local->day) * 86400 +
                                 local->hour * 3600 + local->minute * 60 + local->second -
                                 std::int64_t{offset.value_or(0)} * 60;
    return CaptureIdentity::isoText(seconds, nanoseconds);
}

namespace CaptureIdentity {

std::optional<int> offsetMinutes(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    auto chars = characters(Text::trimmingSpacesAndTabs(*text), 7);
    if (chars.size() != 6 || chars[3] != ":" || (chars[0] != "+" && chars[0] != "-")) {
        return std::nullopt;
    }
    auto hours = parseCharacters(chars, 1, 2);
    auto minutes = parseCharacters(chars, 4, 2);
    if (!hours || !minutes || *hours > 14 || *minutes > 59) {
        return std::nullopt;
    }
    const auto value = static_cast<int>(*hours * 60 + *minutes);
    return chars[0] == "-" ? -value : value;
}

std::int64_t subsecondNanoseconds(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    std::string_view rest = Text::trimmingSpacesAndTabs(*text);
    std::string digits;
    std::size_t kept = 0;
    while (!rest.empty() && kept < 9) {
        auto first = Text::graphemePrefix(rest, 1);
        auto scalar = Text::decodeUTF8(first, 0);
        if (!scalar.valid || !Text::isNumeric(scalar.scalar)) {
            break;
        }
        digits += first;
        ++kept;
        rest.remove_prefix(first.size());
    }
    if (kept == 0) {
        return 0;
    }
    digits.append(9 - kept, '0');
    // A numeric character that is no ASCII digit (a fraction, another script's digit) makes the
    // whole text unusable rather than half read.
    return parseInteger(digits).value_or(0);
}

std::vector<CaptureCandidate> candidates(const ExifCaptureFields& fields,
                                         std::optional<std::chrono::system_clock::time_point> creationDate) {
    std::vector<CaptureCandidate> out;
    const auto add = [&](std::string_view tag, std::optional<std::string> text) {
        if (!text || std::any_of(out.begin(), out.end(),
                                 [&](const CaptureCandidate& known) { return known.capturedAt == *text; })) {
            return;
        }
        out.push_back({std::string(tag), std::move(*text)});
    };
    add(exifTag, fields.captureDate(true));
    add(exifNoSubsecondsTag, fields.captureDate(false));
    if (creationDate) {
        add(creationTag, creationText(*creationDate));
    }
    return out;
}

std::string creationText(std::chrono::system_clock::time_point date) {
    // Through floating-point seconds, the form dates travel in, so that a text made elsewhere of
    // the same date agrees to the microsecond.
    const double t = std::chrono::duration<double>(date.time_since_epoch()).count();
    const double seconds = std::floor(t);
    const auto nanoseconds = static_cast<std::int64_t>(std::llround((t - seconds) * 1e9));
    return isoText(static_cast<std::int64_t>(seconds), nanoseconds);
}

std::string isoText(std::int64_t seconds, std::int64_t nanoseconds) {
    std::int64_t microseconds = (nanoseconds + 500) / 1000;
    if (nanoseconds + 500 >= 1'000'000'000) {
        seconds += microseconds / 1'000'000;
        microseconds %= 1'000'000;
    }
    const std::int64_t day = floorDivide(seconds, 86400);
    const std::int64_t ofDay = seconds - day * 86400;
    const auto civil = civilFromDays(day);
    // Written digit by digit: every photo of a large folder gets one, on many threads at once.
    std::string text;
    text.reserve(27);
    // At least `width` characters, a sign among them, as printf's "%0*lld" writes it.
    const auto digits = [&](std::int64_t value, int width) {
        if (value < 0) {
            text.push_back('-');
            value = -value;
            --width;
        }
        char reversed[20];
        int count = 0;
        do {
            reversed[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int pad = count; pad < width; ++pad) {
            text.push_back('0');
        }
        while (count > 0) {
            text.push_back(reversed[--count]);
        }
    };
    digits(civil.year, 4);
    text.push_back('-');
    digits(civil.month, 2);
    text.push_back('-');
    digits(civil.day, 2);
    text.push_back('T');
    digits(ofDay / 3600, 2);
    text.push_back(':');
    digits((ofDay % 3600) / 60, 2);
    text.push_back(':');
    digits(ofDay % 60, 2);
    text.push_back('.');
    digits(microseconds, 6);
    text.push_back('Z');
    return text;
}

} // namespace CaptureIdentity

} // namespace korvane
