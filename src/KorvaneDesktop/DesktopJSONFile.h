#pragma once

#include "KorvaneHome/json/OrderedJSON.h"

#include <optional>
#include <string>

namespace korvane {

// The desktop application's small JSON files. Reading is lenient: a missing, unreadable or
// unparsable file gives nothing. Writing replaces the file in one rename, so a reader never
// sees half a file; it throws POSIXFailure and leaves the old file as it was.
std::optional<OrderedJSON> readJSONFile(const std::string& path);
void writeJSONFile(const OrderedJSON& value, const std::string& path);

} // namespace korvane
