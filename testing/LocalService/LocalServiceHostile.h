#pragma once

// The local service as a hostile server, for the cases of the hostile tables run against the
// built program. Inside the service only.

#include "testing/HTTPTestServer.h"
#include "testing/HostileAnswers.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::testing::localservice {

// A turn whose text names a row of the hostile assistant replies ("aReplyFlood") is answered with
// that row's stream, whatever the turn asks; none for another turn. `operation` is set to the row
// ("hostile aReplyFlood").
std::optional<ScriptedResponse> hostileTurn(const RecordedRequest& request, std::string& operation);

// The answer of the row of that name in a hostile table, and the row's name as its operation
// ("hostile aSlowLorisStart"); none when the table has no such row.
std::optional<ScriptedResponse> hostileRow(const std::vector<HostileAnswer>& table, const std::string& name,
                                           std::string& operation);

// Whether a GET of `path` asks for a picture the service serves: a map tile, a file of the library
// or one made from it, a profile picture, a picture of the assistant's or a spot's.
bool asksForPicture(const std::string& path);
// `bytes` of `contentType` served as that picture.
ScriptedResponse hostilePicture(const std::string& bytes, const std::string& contentType);
// An answer of `contentType` served as that picture that gives no length and never ends.
ScriptedResponse endlessPicture(const std::string& contentType);

} // namespace korvane::testing::localservice
