#pragma once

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

} // namespace korvane::KorvaneApplication
