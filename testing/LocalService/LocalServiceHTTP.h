#pragma once

// The local service's answers as the service writes them (its envelope, GraphQL data and errors)
// and the parts of a request they read (JSON members, query and form fields, path segments).
// Inside the service only.

#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/HTTPTestServer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing::localservice {

// The service's envelope: `code`, `msg`, then `data` and `reason` when given.
std::string envelope(int code, const std::string& message, const std::optional<OrderedJSON>& data,
                     const std::optional<std::string>& reason = std::nullopt);
ScriptedResponse ok(const OrderedJSON& data);
ScriptedResponse refused(int status, const std::string& message, std::optional<std::string> reason = {},
                         std::optional<OrderedJSON> data = {});
ScriptedResponse graphQLData(const OrderedJSON& data);
ScriptedResponse graphQLError(int status, const std::string& message);

// The JSON of a request's body; none when it is no JSON.
std::optional<OrderedJSON> parseBody(const std::string& body);
// The text or number under `key` of an object; empty or none when it holds none.
std::string textMember(const OrderedJSON* value, std::string_view key);
std::optional<std::int64_t> numberMember(const OrderedJSON* value, std::string_view key);
// The raw value of `key` in a target's query; empty when it names none.
std::string queryValue(const std::string& target, const std::string& key);
// "%XX" read as its byte, and "+" as a space where `plusIsSpace` (a form field, not a path).
std::string percentDecoded(std::string_view raw, bool plusIsSpace = false);
// A form field of an "application/x-www-form-urlencoded" body.
std::string formValue(const std::string& body, const std::string& key);
// The non-empty segments of a path.
std::vector<std::string> pathSegments(std::string_view path);
// Digits only, at most 15 of them; none for any other text.
std::optional<std::int64_t> wholeNumber(const std::string& text);

} // namespace korvane::testing::localservice
