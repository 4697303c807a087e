/*
 * Builds the text and bytes of the emulator's answers and picks apart the requests they respond
 * to. The writing side rests on jsonString, through which path lists, messages and settings pass
 * their strings, while binary units are put together from a head, the payload and an end mark. The
 * reading side works by plain matching, not full parsing: queryItem builds on split, and
 * stringMember searches the body with a pattern. The functions share no state, and those that look
 * something up return nullopt when it is absent.
 */
#include "testing/CameraEmulator/CameraEmulatorHTTP.h"

#include "Text/ASCIICase.h"

#include <cstdio>
#include <regex>

namespace korvane::testing::cameraemulator {

std::string jsonString(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 15];
                out += hex[c & 15];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string pathList(const std::vector<std::string>& paths) {
    std::string out = "{\"path\":[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out += (i ? "," : "") + jsonString(paths[i]);
    }
    return out + "]}";
}

ScriptedResponse message(int status, std::string_view text) {
    return ScriptedResponse::json(status, "{\"message\":" + jsonString(text) + "}");
}

std::string binaryUnitHead(char type, std::uint32_t size) {
    // Built from a list of characters because a string literal would end at the zero byte.
    std::string out = {'\xff', '\x00', type};
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Takes the highest byte first: a size of 300 (0x12c) is written as 00 00 01 2c.
        out += static_cast<char>((size >> shift) & 0xff);
    }
    return out;
}

std::string binaryUnit(char type, std::string_view payload) {
    return binaryUnitHead(type, static_cast<std::uint32_t>(payload.size())) + std::string(payload) +
           "\xff\xff";
}

std::string settingObject(const std::string& value, const std::vector<std::string>& ability) {
    std::string choices;
    for (std::size_t i = 0; i < ability.size(); ++i) {
        choices += (i ? "," : "") + jsonString(ability[i]);
    }
    return "{\"value\":" + jsonString(value) + ",\"ability\":[" + choices + "]}";
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        const auto piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Skipping empty pieces makes leading, doubled and closing separators harmless:
        // "/card1//100/" gives "card1" and "100", and an empty text gives no pieces.
        if (!piece.empty()) {
            out.emplace_back(piece);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::string> queryItem(std::string_view query, std::string_view key) {
    for (const auto& item : split(query, '&')) {
        const auto equals = item.find('=');
        // The first item with the key wins, and nothing is percent-decoded. "kind" without an
        // equals sign gives an empty string, which differs from nullopt for a key that is not
        // there.
        if (item.substr(0, equals) == key) {
            return equals == std::string::npos ? std::string() : item.substr(equals + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> stringMember(const std::string& body, const std::string& key) {
    // The key goes into the pattern as it is, so it must hold no regex characters. The value may
    // contain no quote or backslash: one with an escape is not matched at all.
    const std::regex pattern("\"" + key + "\"\\s*:\\s*\"([^\"\\\\]*)\"");
    std::smatch match;
    if (!std::regex_search(body, match, pattern)) {
        return std::nullopt;
    }
    return match[1].str();
}

std::string httpDate(std::time_t time) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&time, &tm);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    char day[4];
    std::snprintf(day, sizeof day, "%02d", tm.tm_mday);
    // tm_year counts from 1900, so 126 is written as 2026. The names come from the tables above
    // because strftime would follow the locale.
    return std::string(days[tm.tm_wday]) + ", " + day + " " + months[tm.tm_mon] + " " +
           std::to_string(tm.tm_year + 1900) + " " + clock + " GMT";
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    // Goes by the last dot: "A.B.JPG" gives "jpg", and a name ending in a dot gives an empty
    // string, as one without a dot does.
    return dot == std::string::npos ? std::string() : Text::asciiLowercased(name.substr(dot + 1));
}

} // namespace korvane::testing::cameraemulator
