#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One query item of a camera request: the name alone when the value is absent.
struct CCAPIQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const CCAPIQueryItem&) const = default;
};

// The request URL of an endpoint path on a camera: `baseURLString` (scheme, host and port, no
// path) + "/" + the path without one leading "/". Items, when given, replace the path's own
// query, in their order, percent-encoded; none keeps the query as written. Nothing when the
// text is no valid URL (a space in the path, for instance).
std::optional<std::string> makeCCAPIURL(std::string_view baseURLString, std::string_view path,
                                        const std::vector<CCAPIQueryItem>& items = {});

// The camera's own explanation in an error body: the text under "message" of a JSON object;
// nothing when the body is no object or the member is missing or no text.
std::optional<std::string> decodeCCAPIMessageBody(std::string_view body);

// Returns for 200, 202 and 206; throws the CCAPIError of the status for every other answer,
// with the camera's message where the case carries one. A status outside 200–299 is logged.
void ensureCCAPISuccess(int status, std::string_view body);

} // namespace korvane
