#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The application's version as the build names it ("0.0.0" when the build names none).
std::string appVersion();
// The build number the build was given ("0" when none).
std::string appBuildNumber();
// The service's public web domain, a setting of the build (such as "korvane.com").
std::string serviceWebDomain();
// This computer's network host name as the system reports it to the process; "Linux" when that
// is empty. A new upload credential is named after it.
std::string deviceName();

// Whether a web link may be opened: https only, and either exactly the given web origin (such as
// "https://korvane.com", port 443 left out, any other port after a colon) or any host under the
// service's own web domain, a setting of the build.
bool isTrustedWebURL(std::string_view url, std::string_view webOrigin);

} // namespace korvane
