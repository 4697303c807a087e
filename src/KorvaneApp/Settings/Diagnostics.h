#pragma once

#include "KorvaneApp/Settings/ServerVersionProbe.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The facts of the Advanced tab's diagnostics block and how they read.
namespace Diagnostics {

// "Qt <version> · Linux <kernel release>".
std::string runtimeText();
std::string runtimeText(std::string_view qtVersion, std::string_view kernelRelease);
// "linux · x64" on x86_64, "linux · arm64" on aarch64, else the machine as uname names it.
std::string platformText();
std::string platformText(std::string_view machine);

struct Facts {
    std::string appVersion;
    std::string buildNumber;
    ServerVersionProbe::Row server;
    std::string runtime;
    std::string platform;
    // While the application is ready; "—" otherwise.
    std::optional<std::string> environmentName;
    std::optional<std::string> apiHost;
};

// The seven lines "Key: value", joined by line feeds, none after the last.
std::string text(const Facts& facts);

// Where the server line stands: never asked, asked with no host, or asked for a host.
struct CheckedHost {
    bool asked = false;
    std::optional<std::string> host;
};
// Whether a start-up change must probe again: never asked, or the host differs.
bool needsProbe(const CheckedHost& checked, const std::optional<std::string>& currentHost);

} // namespace Diagnostics

} // namespace korvane
