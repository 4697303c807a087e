#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::testing {

// A second real program started by a test, with this process's environment; waited for when
// the object goes away.
class ChildProcess {
public:
    ChildProcess(const std::string& program, std::vector<std::string> arguments);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The exit status, or -1 when the process did not start or did not exit normally.
    int wait();

    // Starts the program and waits for it.
    static int run(const std::string& program, std::vector<std::string> arguments);

private:
    pid_t pid_ = -1;
};

} // namespace korvane::testing
