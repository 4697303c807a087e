/*
 * Writes the service's JSON answers and takes apart the requests they answer. Both ok and refused
 * go through envelope, which puts the HTTP status into the body as well, while the GraphQL helpers
 * write their bodies directly. The readers meet an absent or ill-formed part with none, empty text
 * or the raw characters, so callers need no handlers for bad input. Nothing here keeps state
 * between calls.
 */
#include "testing/LocalService/LocalServiceHTTP.h"

#include <cctype>

namespace korvane::testing::localservice {

std::string envelope(int code, const std::string& message, const std::optional<OrderedJSON>& data,
                     const std::optional<std::string>& reason) {
    OrderedJSON::Object out{{"code", code}, {"msg", message}};
    if (data) {
        out.setValue("data", *data);
    }
    if (reason) {
        out.setValue("reason", *reason);
    }
    return OrderedJSON::text(out, 0);
}

ScriptedResponse ok(const OrderedJSON& data) {
    return ScriptedResponse::json(200, envelope(200, "ok", data));
}

ScriptedResponse refused(int status, const std::string& message, std::optional<std::string> reason,
                         std::optional<OrderedJSON> data) {
    return ScriptedResponse::json(status, envelope(status, message, data, reason));
}

ScriptedResponse graphQLData(const OrderedJSON& data) {
    return ScriptedResponse::json(200, OrderedJSON::text(OrderedJSON::Object{{"data", data}}, 0));
}

// Unlike the envelope, the body does not repeat the status, and it has no data member.
ScriptedResponse graphQLError(int status, const std::string& message) {
    OrderedJSON::Array errors{OrderedJSON::Object{{"message", message}}};
    return ScriptedResponse::json(status, OrderedJSON::text(OrderedJSON::Object{{"errors", errors}}, 0));
}

std::optional<OrderedJSON> parseBody(const std::string& body) {
    try {
        return OrderedJSON::parse(std::string_view(body));
    } catch (const OrderedJSON::ParseError&) {
        return std::nullopt;
    }
}

// An empty text and a missing one look the same to the caller.
std::string textMember(const OrderedJSON* value, std::string_view key) {
    const OrderedJSON* member = value ? value->member(key) : nullptr;
    const std::string* text = member ? member->stringValue() : nullptr;
    return text ? *text : std::string();
}

// Fractions are cut toward zero, so 2.9 gives 2.
std::optional<std::int64_t> numberMember(const OrderedJSON* value, std::string_view key) {
    const OrderedJSON* member = value ? value->member(key) : nullptr;
    std::optional<double> number = member ? member->numberValue() : std::nullopt;
    if (!number) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*number);
}

std::string queryValue(const std::string& target, const std::string& key) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) {
        return {};
    }
    std::string query = target.substr(question + 1);
    std::size_t start = 0;
    // On "a=1&b=2" the pairs are cut at 0 to 3 and 4 to 7. After the last pair start is one past
    // the size, which ends the loop.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        std::string pair = query.substr(start, end - start);
        // The "=" is part of the match, so "id" does not find "idx=3". The first match wins.
        if (pair.starts_with(key + "=")) {
            return pair.substr(key.size() + 1);
        }
        start = end + 1;
    }
    return {};
}

std::string percentDecoded(std::string_view raw, bool plusIsSpace) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (plusIsSpace && raw[i] == '+') {
            out += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size() &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            // Both digits were checked, so stoi cannot throw here. A "%" without two hex digits
            // after it is kept as it stands.
            out += static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

std::string formValue(const std::string& body, const std::string& key) {
    // queryValue looks for a "?", so one is put in front. Decoding comes after the split, so that
    // "a=x%26y" gives "x&y" and the encoded "&" ends no field.
    return percentDecoded(queryValue("?" + body, key), true);
}

std::vector<std::string> pathSegments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        // Leading, doubled and trailing slashes leave no empty segments: "/a//b/" gives a and b.
        if (end > start) {
            out.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    // Fifteen digits always fit in 64 bits, so stoll cannot overflow. Signs and spaces are
    // refused; leading zeros are not, and "007" gives 7.
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(text);
}

} // namespace korvane::testing::localservice
