/*
 * Finds the operation name and variables by searching the body's text instead of parsing JSON, so
 * both come back as the bytes sent. Each search takes the first match and needs compact JSON,
 * without a space after the colon.
 */
#include "testing/client/GraphQLRequests.h"

namespace korvane::testing {

std::string operationOf(const RecordedRequest& request) {
    const std::string key = "\"operationName\":\"";
    const auto at = request.body.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const auto from = at + key.size();
    return request.body.substr(from, request.body.find('"', from) - from);
}

bool isOperation(const RecordedRequest& request, std::string_view name) {
    return operationOf(request) == name;
}

std::string variablesOf(const RecordedRequest& request) {
    const std::string key = "\"variables\":";
    const auto at = request.body.find(key);
    if (at == std::string::npos) {
        return "absent";
    }
    const auto from = at + key.size();
    int depth = 0;
    bool quoted = false;
    for (auto i = from; i < request.body.size(); ++i) {
        const char c = request.body[i];
        // Brackets inside a string must not count: in {"a":"}"} the quoted brace is passed over
        // and the last one brings the depth to 0.
        if (quoted) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return request.body.substr(from, i + 1 - from);
        }
    }
    return "unbalanced";
}

} // namespace korvane::testing
