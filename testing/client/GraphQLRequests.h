#pragma once

#include "testing/HTTPTestServer.h"

#include <string>
#include <string_view>

namespace korvane::testing {

// What a recorded GraphQL request asked, read from its body as the client sent it (so that a
// test can tell an absent variable from a null one).
std::string operationOf(const RecordedRequest& request);
bool isOperation(const RecordedRequest& request, std::string_view name);
// The "variables" object exactly as sent, "absent" without one.
std::string variablesOf(const RecordedRequest& request);

} // namespace korvane::testing
