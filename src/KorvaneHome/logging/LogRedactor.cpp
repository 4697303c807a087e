#include "KorvaneHome/logging/LogRedactor.h"

#include "Text/ASCIICase.h"
#include "Text/Text.h"

#include <array>
#include <cstddef>

namespace korvane {

namespace {

constexpr int maximumDepth = 6;
constexpr std::size_t maximumArrayElements = 50;
constexpr std::string_view redacted = "[REDACTED]";

constexpr std::array<std::string_view, 16> builtInKeys = {
    "authorization", "proxyauthorization", "cookie",       "setcookie", "password", "passphrase",
    "token",         "accesstoken",        "refreshtoken", "idtoken",   "apikey",   "secret",
    "clientsecret",  "privatekey",         "devicecode",   "usercode",
};

bool isJSONSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t backslashesBefore(std::string_view text, std::size_t at) {
    std::size_t count = 0;
    while (at > count && text[at - count - 1] == '\\') {
        ++count;
    }
    return count;
}

// Whether the quote at `at` opens or closes a string at the given escape level: at level 0 an
// unescaped quote, at level n a quote behind exactly n backslashes.
bool isQuoteAtLevel(std::string_view text, std::size_t at, std::size_t level) {
    if (text[at] != '"') {
        return false;
    }
    std::size_t run = backslashesBefore(text, at);
    return level == 0 ? run % 2 == 0 : run == level;
}

// The index just past the string whose opening quote is at `open`, or npos.
std::size_t endOfString(std::string_view text, std::size_t open, std::size_t level) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (isQuoteAtLevel(text, i, level)) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The index just past the value that starts at `start` (an object, an array, a string or a
// bare word), or npos when it does not end inside the text.
std::size_t endOfValue(std::string_view text, std::size_t start, std::size_t level) {
    char first = text[start];
    if (first == '{' || first == '[') {
        int depth = 0;
        for (std::size_t i = start; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"' && isQuoteAtLevel(text, i, level)) {
                i = endOfString(text, i, level);
                if (i == std::string_view::npos) {
                    return i;
                }
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }
    std::size_t i = start;
    while (i < text.size() && !isJSONSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
           text[i] != '\\' && text[i] != '"') {
        ++i;
    }
    return i;
}

} // namespace

std::string LogRedactor::normalize(std::string_view key) {
    std::string result;
    result.reserve(key.size());
    for (char c : key) {
        if (c == '-' || c == '_') {
            continue;
        }
        result.push_back(Text::asciiLowercased(c));
    }
    return result;
}

LogRedactor::LogRedactor(const std::vector<std::string>& configuredNames) {
    for (auto key : builtInKeys) {
        keys.emplace(key);
    }
    for (const auto& name : configuredNames) {
        std::string normalized = normalize(Text::trimmingSpacesAndTabs(name));
        if (!normalized.empty()) {
            keys.insert(std::move(normalized));
        }
    }
}

bool LogRedactor::shouldRedact(std::string_view key) const {
    if (keys.contains(normalize(key))) {
        return true;
    }
    // A key that arrives still JSON-quoted ("\"password\"", from headers or maps that were
    // encoded once too often) names the same secret.
    std::size_t begin = key.find_first_not_of("\"\\");
    std::size_t end = key.find_last_not_of("\"\\");
    if (begin == std::string_view::npos || (begin == 0 && end == key.size() - 1)) {
        return false;
    }
    return keys.contains(normalize(key.substr(begin, end - begin + 1)));
}

OrderedJSON LogRedactor::redact(const OrderedJSON& value, int depth) const {
    if (const std::string* text = value.stringValue()) {
        // Quick check first: most texts hold no quoted key at all.
        if (text->find('"') == std::string::npos) {
            return value;
        }
        return OrderedJSON(redactText(*text));
    }
    if (const OrderedJSON::Object* object = value.objectValue()) {
        if (depth >= maximumDepth) {
            return OrderedJSON(std::string("[Truncated]"));
        }
        OrderedJSON::Object result;
        for (const auto& entry : object->entries) {
            if (shouldRedact(entry.key)) {
                result.setValue(entry.key, OrderedJSON(std::string(redacted)));
            } else {
                result.setValue(entry.key, redact(entry.value, depth + 1));
            }
        }
        return OrderedJSON(std::move(result));
    }
    if (const OrderedJSON::Array* array = value.arrayValue()) {
        if (depth >= maximumDepth) {
            return OrderedJSON(std::string("[Truncated]"));
        }
        OrderedJSON::Array result;
        std::size_t kept = std::min(array->size(), maximumArrayElements);
        result.reserve(kept + 1);
        for (std::size_t i = 0; i < kept; ++i) {
            result.push_back(redact((*array)[i], depth + 1));
        }
        if (array->size() > maximumArrayElements) {
            result.push_back(
                OrderedJSON("[\u2026" + std::to_string(array->size() - maximumArrayElements) + " more]"));
        }
        return OrderedJSON(std::move(result));
    }
    return value;
}

OrderedJSON::Object LogRedactor::redactObject(const OrderedJSON::Object& object) const {
    OrderedJSON redactedValue = redact(OrderedJSON(object), 0);
    return *redactedValue.objectValue();
}

std::string LogRedactor::redactText(std::string_view text) const {
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    std::vector<std::size_t> unclosedFrom;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        std::size_t level = backslashesBefore(text, i);
        if (level > 0 && level % 2 == 0) {
            // An escaped backslash before a plain quote: not a key of a nested text.
            level = 0;
        }
        // Once a level has no closing quote after some point it has none after any later one
        // either: remembering that keeps texts full of stray quotes linear.
        if (level < unclosedFrom.size() && i >= unclosedFrom[level]) {
            ++i;
            continue;
        }
        std::size_t keyEnd = endOfString(text, i, level);
        if (keyEnd == std::string_view::npos) {
            if (level >= unclosedFrom.size()) {
                unclosedFrom.resize(level + 1, std::string_view::npos);
            }
            unclosedFrom[level] = i;
            ++i;
            continue;
        }
        std::size_t closingQuote = keyEnd - 1;
        std::size_t keyStart = i + 1;
        std::size_t keyStop = closingQuote - level;
        std::size_t next = keyEnd;
        while (next < text.size() && isJSONSpace(text[next])) {
            ++next;
        }
        if (keyStop < keyStart || next >= text.size() || text[next] != ':') {
            // Not a key but a text: step inside it, since a body logged as a JSON string holds
            // its own keys one escape level deeper.
            ++i;
            continue;
        }
        std::string_view key = text.substr(keyStart, keyStop - keyStart);
        ++next;
        while (next < text.size() && isJSONSpace(text[next])) {
            ++next;
        }
        if (!shouldRedact(key) || next >= text.size()) {
            i = next;
            continue;
        }
        // The value may be a quoted text at this key's escape level.
        std::size_t valueStart = next;
        std::size_t quoteAt = valueStart + level;
        bool quoted = quoteAt < text.size() &&
                      text.substr(valueStart, level).find_first_not_of('\\') == std::string_view::npos &&
                      isQuoteAtLevel(text, quoteAt, level);
        std::size_t valueEnd =
            quoted ? endOfString(text, quoteAt, level) : endOfValue(text, valueStart, level);
        if (valueEnd == std::string_view::npos) {
            valueEnd = text.size();
        }
        std::string quote = std::string(level, '\\') + "\"";
        out.append(text.substr(copied, valueStart - copied));
        out.append(quote).append(redacted).append(quote);
        copied = valueEnd;
        i = valueEnd;
    }
    if (copied == 0) {
        return std::string(text);
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace korvane
