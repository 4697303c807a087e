#pragma once

#include <string>
#include <string_view>

namespace korvane::testing {

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits, for peers that check what a
// client computed (HTTP Digest); the product reaches its digests through its own crypto module.
std::string md5Hex(std::string_view bytes);

} // namespace korvane::testing
