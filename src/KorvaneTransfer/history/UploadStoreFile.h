#pragma once

#include "KorvaneHome/json/OrderedJSON.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The object under `key` of an upload history file: none when the file is missing, unreadable,
// not JSON, not an object, of any version but 1, or without that object. The stores read such a
// file as empty, say nothing, and let the next save replace it.
std::optional<OrderedJSON::Object> readUploadStoreSection(const std::string& path, std::string_view key);

} // namespace korvane
