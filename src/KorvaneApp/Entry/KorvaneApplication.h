#pragma once

namespace korvane::KorvaneApplication {

// The process's entry: hands the command line to a running instance of this user and leaves, or
// runs the application's event loop until it quits. The exit code.
int main(int argc, char** argv);

} // namespace korvane::KorvaneApplication
