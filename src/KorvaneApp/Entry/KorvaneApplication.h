#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::KorvaneApplication {

// The process's entry: prints the usage when asked, hands the command line to a running instance
// of this user and leaves, or runs the application's event loop until it quits. The exit code.
int main(int argc, char** argv);

// What the command line takes, as "--help" prints it.
std::string usage();
// Whether the arguments (after the program's name) ask for the usage: "-h" or "--help" before
// any "--".
bool asksForUsage(const std::vector<std::string>& arguments);

// The command line as the application reads it: Qt's own options (such as "-platform NAME" or
// "-style=NAME", with one dash or two) and their values are Qt's and left out of `own`; any other
// option before "--" that is not the application's is `refused`, the first such.
struct CommandLine {
    std::vector<std::string> own;
    std::optional<std::string> refused;
};
CommandLine readCommandLine(const std::vector<std::string>& arguments);

} // namespace korvane::KorvaneApplication
