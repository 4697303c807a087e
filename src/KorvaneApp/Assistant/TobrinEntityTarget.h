#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Where the service's web site shows a link's page: the web host (the production site when the
// host is empty) without its trailing "/", followed by the link's path. None without a path, for
// an address that is not a URL, and for a scheme other than http and https.
std::optional<std::string> webURL(const std::optional<std::string>& linkPath, std::string_view webHost);

} // namespace korvane
