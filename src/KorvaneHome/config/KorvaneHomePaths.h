#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The user's home directory: HOME when it is set and not empty, else the one the system
// records for the user.
std::string homeDirectory();

// The home state folder shared with the command-line tool, and its files.
struct KorvaneHomePaths {
    std::string directory = defaultDirectory();

    // KORVANE_HOME when it names an absolute folder, else the home directory joined with
    // ".korvane".
    static std::string defaultDirectory();

    // A leading "~" or "~/" replaced by the home directory; "~user" stays as written.
    static std::string expandTilde(std::string_view path);

    // The file name appended to `directory` with exactly one "/" between them.
    std::string path(std::string_view fileName) const;

    std::string configPath() const { return path("config.yml"); }
    std::string credentialsPath() const { return path("credentials.json"); }
    std::string camerasPath() const { return path("cameras.json"); }
    std::string uploadStatePath() const { return path("upload-state.json"); }
    std::string uploadLedgerPath() const { return path("upload-ledger.jsonl"); }
    std::string logsPath() const { return path("logs"); }

    bool operator==(const KorvaneHomePaths&) const = default;
};

// The rule for names of configuration environments.
namespace KorvaneEnvironmentName {

// The name under which the top-level settings act as an environment of their own.
inline constexpr std::string_view defaultName = "default";

// Not empty, starts with an ASCII letter or digit, and holds only ASCII letters, digits, ".",
// "-" and "_".
bool isValid(std::string_view name) noexcept;

} // namespace KorvaneEnvironmentName

} // namespace korvane
