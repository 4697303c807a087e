/*
 * Builds the diagnostics block from plain facts. The overloads without parameters read the running
 * system through uname and pass the result to the overloads that only format, so the wording can
 * be exercised with fixed values.
 */
#include "KorvaneApp/Settings/Diagnostics.h"

#include <QtGlobal>
#include <sys/utsname.h>

namespace korvane::Diagnostics {

std::string runtimeText(std::string_view qtVersion, std::string_view kernelRelease) {
    return "Qt " + std::string(qtVersion) + " · Linux " + std::string(kernelRelease);
}

std::string runtimeText() {
    // The braces zero the struct, so its fields read as empty strings if uname fails.
    struct utsname names {};
    ::uname(&names);
    return runtimeText(qVersion(), names.release);
}

std::string platformText(std::string_view machine) {
    if (machine == "x86_64") {
        return "linux · x64";
    }
    if (machine == "aarch64") {
        return "linux · arm64";
    }
    return "linux · " + std::string(machine);
}

std::string platformText() {
    struct utsname names {};
    ::uname(&names);
    return platformText(names.machine);
}

std::string text(const Facts& facts) {
    std::string server = facts.server.value;
    if (facts.server.detail) {
        server += " (" + *facts.server.detail + ")";
    }
    const std::string none = "—";
    return "Desktop: v" + facts.appVersion + " (" + facts.buildNumber + ")\n" + "Server: " + server + "\n" +
           "Runtime: " + facts.runtime + "\n" + "Platform: " + facts.platform + "\n" +
           "Environment: " + facts.environmentName.value_or(none) + "\n" +
           "API host: " + facts.apiHost.value_or(none) + "\n" + "Release channel: Stable";
}

// Two empty optionals compare equal, so once asked without a host, no new probe is due until a
// host appears.
bool needsProbe(const CheckedHost& checked, const std::optional<std::string>& currentHost) {
    return !checked.asked || checked.host != currentHost;
}

} // namespace korvane::Diagnostics
