#include "KorvaneCore/json/ISO8601Date.h"

#include <cstdint>

namespace korvane {

namespace {

struct Reader {
    std::string_view text;
    std::size_t at = 0;

    bool digits(std::size_t count, int& out) {
        if (at + count > text.size()) {
            return false;
        }
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = text[at + i];
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        at += count;
        out = value;
        return true;
    }
    bool literal(char c) {
        if (at >= text.size() || text[at] != c) {
            return false;
        }
        ++at;
        return true;
    }
    bool peek(char c) const { return at < text.size() && text[at] == c; }
};

} // namespace

std::optional<std::chrono::system_clock::time_point> parseISO8601Date(std::string_view text) {
    using namespace std::chrono;
    Reader r{text};
    int y, mo, d, h, mi, s;
    if (!r.digits(4, y) || !r.literal('-') || !r.digits(2, mo) || !r.literal('-') || !r.digits(2, d) ||
        !r.literal('T') || !r.digits(2, h) || !r.literal(':') || !r.digits(2, mi) || !r.literal(':') ||
        !r.digits(2, s)) {
        return std::nullopt;
    }
    nanoseconds fraction{0};
    if (r.literal('.')) {
        std::int64_t scale = 100'000'000;
        std::size_t count = 0;
        while (r.at < text.size() && text[r.at] >= '0' && text[r.at] <= '9') {
            fraction += nanoseconds((text[r.at] - '0') * scale);
            scale /= 10;
            ++r.at;
            ++count;
        }
        if (count == 0) {
            return std::nullopt;
        }
    }
    minutes offset{0};
    if (r.literal('Z')) {
    } else if (r.peek('+') || r.peek('-')) {
        bool negative = text[r.at] == '-';
        ++r.at;
        int oh, om;
        if (!r.digits(2, oh) || !r.literal(':') || !r.digits(2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset = hours(oh) + minutes(om);
        if (negative) {
            offset = -offset;
        }
    } else {
        return std::nullopt;
    }
    if (r.at != text.size()) {
        return std::nullopt;
    }
    year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    auto local = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + fraction;
    return time_point_cast<system_clock::duration>(local - offset);
}

} // namespace korvane
