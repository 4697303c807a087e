/*
 * Renames the object keys of a JSON tree between snake_case and camelCase. The two JSONValue
 * functions hand a key converter to one recursive walk, which builds a new tree and leaves its
 * input alone. The converters work on ASCII letters and keep no state. They are not exact
 * inverses: "myURL" becomes "my_url", which comes back as "myUrl".
 */
#include "KorvaneClients/rest/SnakeCaseKeys.h"

#include "Text/ASCIICase.h"

#include <cctype>
#include <vector>

namespace korvane {

namespace {

// Keys that convert to the same name collapse into one, and the one visited last wins: "a_b" and
// "aB" both end as "aB" in camelCase. Text values are never converted, only keys.
template <class Convert> JSONValue convertKeys(const JSONValue& value, Convert convert) {
    if (const auto* object = value.objectValue()) {
        JSONValue::Object out;
        for (const auto& [k, v] : *object) {
            out.insert_or_assign(convert(k), convertKeys(v, convert));
        }
        return out;
    }
    if (const auto* array = value.arrayValue()) {
        JSONValue::Array out;
        out.reserve(array->size());
        for (const auto& v : *array) {
            out.push_back(convertKeys(v, convert));
        }
        return out;
    }
    return value;
}

} // namespace

std::string SnakeCaseKeys::toCamelCase(std::string_view key) {
    if (key.find('_') == std::string_view::npos) {
        return std::string(key);
    }
    std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) {
        return std::string(key);
    }
    // With "_session_id_", first is 1 and last is 10, so the middle is "session_id" and the result
    // "_sessionId_".
    std::size_t last = key.find_last_not_of('_');
    std::string out(key.substr(0, first)); // leading underscores stay
    std::string_view middle = key.substr(first, last - first + 1);
    bool firstWord = true;
    std::size_t start = 0;
    while (start <= middle.size()) {
        std::size_t end = middle.find('_', start);
        std::string_view word =
            middle.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Doubled underscores yield an empty word, which is dropped: "a__b" becomes "aB".
        if (!word.empty()) {
            if (firstWord) {
                out += word;
            } else {
                out.push_back(Text::asciiUppercased(word[0]));
                out += Text::asciiLowercased(word.substr(1));
            }
            firstWord = false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    out += key.substr(last + 1); // trailing underscores stay
    return out;
}

std::string SnakeCaseKeys::toSnakeCase(std::string_view key) {
    std::string out;
    auto isUpper = [](char c) { return Text::isASCIIUppercase(c); };
    // Digits count as lower case, so "s3Key" is split before the K and becomes "s3_key".
    auto isLower = [](char c) { return Text::isASCIILowercase(c) || Text::isASCIIDigit(c); };
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (isUpper(c) && i > 0) {
            bool afterLower = isLower(key[i - 1]);
            // A capital after a capital starts a word only when a lower-case letter or digit
            // follows: in "myURLValue" the V is split off, while R and L stay with U.
            bool endsAcronym = isUpper(key[i - 1]) && i + 1 < key.size() && isLower(key[i + 1]);
            if (afterLower || endsAcronym) {
                out.push_back('_');
            }
        }
        out.push_back(Text::asciiLowercased(c));
    }
    return out;
}

JSONValue SnakeCaseKeys::fromSnakeCase(const JSONValue& value) {
    return convertKeys(value, [](const std::string& k) { return toCamelCase(k); });
}

JSONValue SnakeCaseKeys::toSnakeCase(const JSONValue& value) {
    return convertKeys(value, [](const std::string& k) { return toSnakeCase(std::string_view(k)); });
}

} // namespace korvane
