/*
 * Turns catalog values into text and back: status and phase names, preview addresses, timestamps
 * and error descriptions. Both directions of date conversion rest on one pair of day-count
 * functions, and the parser runs the second to check the first. Enum names are found by position,
 * which ties the arrays here to the order of the enums in the header.
 */
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"

#include "Base/FindError.h"
#include "Crypto/Crypto.h"
#include "KorvaneCore/upload/UploadUtilities.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace korvane {

namespace {

// Both arrays are indexed by the enum's numeric value. A new status or phase must take the same
// place here as in its enum, or the names after it shift.
constexpr const char* remoteRaw[] = {"unknown", "checking", "available", "present"};
constexpr const char* phaseRaw[] = {"idle",     "discovering", "extracting", "checking-korvane",
                                    "complete", "error"};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so that the leap day falls at its end, and January and
    // February belong to the year before. Traced for 1970-01-01: year 1969, era 4, year 369 of the
    // era, day 306 of that year, day 135080 of the era; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Integer division rounds toward zero, so 399 is taken
    // off first for a negative year to make it round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The leap days already passed are taken out before dividing by 365. For day 0 the era day is
    // 135080, which gives year 369, then day 306 and shifted month 10: January 1, with the year
    // moved on from 1969 to 1970 at the end.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// One row of the error table. A code listed there is described with this fixed text, not with the
// system's own wording.
struct CodeName {
    int code;
    const char* name;
    const char* text;
};

// By the constants of this system, so each name stands for the error it names here.
const CodeName codeNames[] = {
    {EPERM, "EPERM", "operation not permitted"},
    {ENOENT, "ENOENT", "no such file or directory"},
    {EINTR, "EINTR", "interrupted system call"},
    {EIO, "EIO", "i/o error"},
    {ENXIO, "ENXIO", "no such device or address"},
    {ENOMEM, "ENOMEM", "not enough memory"},
    {EACCES, "EACCES", "permission denied"},
    {EBUSY, "EBUSY", "resource busy or locked"},
    {ENODEV, "ENODEV", "no such device"},
    {ENOTDIR, "ENOTDIR", "not a directory"},
    {EISDIR, "EISDIR", "illegal operation on a directory"},
    {EINVAL, "EINVAL", "invalid argument"},
    {ENFILE, "ENFILE", "file table overflow"},
    {EMFILE, "EMFILE", "too many open files"},
    {ETIMEDOUT, "ETIMEDOUT", "connection timed out"},
    {ELOOP, "ELOOP", "too many symbolic links encountered"},
    {ENAMETOOLONG, "ENAMETOOLONG", "name too long"},
    {EOVERFLOW, "EOVERFLOW", "value too large for defined data type"},
};

} // namespace

std::string rawValue(LocalRemoteStatus status) {
    return remoteRaw[static_cast<int>(status)];
}

std::optional<LocalScanPhase> localScanPhase(const std::string& raw) {
    // Six is the length of phaseRaw. The match is exact: "checking-korvane" stands at index 3 and
    // gives checkingKorvane, while a different spelling gives none.
    for (int i = 0; i < 6; ++i) {
        if (raw == phaseRaw[i]) {
            return static_cast<LocalScanPhase>(i);
        }
    }
    return std::nullopt;
}
std::string rawValue(LocalScanPhase phase) {
    return phaseRaw[static_cast<int>(phase)];
}

std::string LocalImageSummary::gridPreviewURL() const {
    std::string url = "korvane-local://preview/";
    static const char* hex = "0123456789ABCDEF";
    // Bytes are taken as unsigned, since a negative char would index hex out of range. A letter of
    // several UTF-8 bytes gets one escape per byte: é, bytes C3 A9, becomes %C3%A9.
    for (unsigned char c : id) {
        if (Text::isASCIIAlphanumeric(static_cast<char>(c)) || std::strchr("-_.!~*'()", c) != nullptr) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    // Rounds to a whole millisecond with halves going up, for negative times too: 1000.5 becomes
    // 1001 and -1.5 becomes -1. A value that isn't finite skips the rounding.
    double v = modifiedAtMs;
    if (std::isfinite(v)) {
        const double floor = std::floor(v);
        v = floor + (v - floor >= 0.5 ? 1 : 0);
    }
    return url + "?size=grid&v=" + OrderedJSON::formatNumber(v);
}

// The base is initialized first, so describe reads syscall and path before the members below move
// them away.
LocalFileSystemError::LocalFileSystemError(int code, std::string syscall, std::string path)
    : Error(describe(code, syscall, path))
    , code_(code)
    , syscall_(std::move(syscall))
    , path_(std::move(path)) {}

std::string LocalFileSystemError::describe(int code, const std::string& syscall, const std::string& path) {
    std::string name = "UNKNOWN";
    std::string text;
    bool known = false;
    for (const CodeName& entry : codeNames) {
        if (entry.code == code) {
            name = entry.name;
            text = entry.text;
            known = true;
            break;
        }
    }
    // A code outside the table keeps the name "UNKNOWN" and takes the system's message in lower
    // case. The returned pointer is used, because this form of strerror_r may leave the buffer
    // untouched.
    if (!known) {
        char buffer[256];
        const char* message = strerror_r(code, buffer, sizeof buffer);
        text = message ? message : "";
        text = Text::asciiLowercased(text);
    }
    return name + ": " + text + ", " + syscall + " '" + path + "'";
}

std::string formatISO8601Milliseconds(double milliseconds) {
    // The limit is 100,000,000 days of 86,400,000 ms on either side of 1970.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 8.64e15) {
        return "Invalid Date";
    }
    const auto m = static_cast<std::int64_t>(std::trunc(milliseconds));
    std::int64_t s = m / 1000;
    std::int64_t r = m % 1000;
    // Remainders take the sign of the dividend, so times before 1970 borrow from the next larger
    // unit. For -1 ms, r becomes 999 and s becomes -1, then the day borrows too:
    // 1969-12-31T23:59:59.999Z.
    if (r < 0) {
        r += 1000;
        s -= 1;
    }
    std::int64_t days = s / 86400;
    std::int64_t secondOfDay = s % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    std::int64_t year = 1970;
    unsigned month = 1, day = 1;
    civilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<long long>(year), month, day, static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60),
                  static_cast<long long>(r));
    return text;
}

std::optional<double> parseCatalogTimestamp(const std::optional<std::string>& input) {
    if (!input) {
        return std::nullopt;
    }
    const std::string& t = *input;
    // The length check comes first, so that every fixed position up to index 18 can be read.
    // "Invalid Date" is too short and gives none.
    if (t.size() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' ||
        t[16] != ':') {
        return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (t[i] < '0' || t[i] > '9') {
                return std::nullopt;
            }
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
               minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31 || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    std::size_t at = 19;
    int offsetMinutes = 0;
    if (at < t.size() && t[at] == '.') {
        ++at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            ++at;
        }
    }
    // A text that ends here has no zone and is read as UTC.
    if (at < t.size()) {
        if (t[at] == 'Z') {
            if (at + 1 != t.size()) {
                return std::nullopt;
            }
        } else if (t[at] == '+' || t[at] == '-') {
            std::string digits;
            for (std::size_t i = at + 1; i < t.size(); ++i) {
                if (t[i] != ':') {
                    digits.push_back(t[i]);
                }
            }
            if (digits.size() != 4 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                return std::nullopt;
            }
            // With the colon dropped, "+02:00" and "+0200" both give 120 minutes. The offset is
            // subtracted below, so 13:45 at +02:00 is 11:45 UTC.
            offsetMinutes = std::stoi(digits.substr(0, 2)) * 60 + std::stoi(digits.substr(2));
            if (t[at] == '-') {
                offsetMinutes = -offsetMinutes;
            }
        } else {
            return std::nullopt;
        }
    }
    const std::int64_t days =
        daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    std::int64_t checkYear = 0;
    unsigned checkMonth = 0, checkDay = 0;
    // A day the month doesn't have runs over into the next month: 2023-02-30 comes back as March
    // 2, and 2 is not 30. Comparing the day is enough, since the overrun is at most three days.
    civilFromDays(days, checkYear, checkMonth, checkDay);
    if (static_cast<int>(checkDay) != *day) {
        return std::nullopt;
    }
    const std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetMinutes * 60;
    return static_cast<double>(seconds) * 1000.0;
}

std::string errorMessageOrFallback(const std::exception_ptr& error, const std::string& fallback) {
    // The fallback also stands in for an exception that isn't a std::exception and for one with an
    // empty message, so the result is empty only if the fallback is.
    if (!error) {
        return fallback;
    }
    const auto* e = findError<std::exception>(error);
    if (!e) {
        return fallback;
    }
    const std::string text = e->what();
    return text.empty() ? fallback : text;
}

const std::set<std::string, std::less<>>& localPhotoExtensions() {
    // Built once, on the first call, as the union of both upload sets; the returned reference
    // stays valid for the rest of the program.
    static const std::set<std::string, std::less<>> set = [] {
        std::set<std::string, std::less<>> all = UploadConstants::imageExtensions();
        all.insert(UploadConstants::rawExtensions().begin(), UploadConstants::rawExtensions().end());
        return all;
    }();
    return set;
}

const std::set<std::string, std::less<>>& localRawExtensions() {
    return UploadConstants::rawExtensions();
}

std::string newCatalogId() {
    return Crypto::randomUUID();
}

} // namespace korvane
