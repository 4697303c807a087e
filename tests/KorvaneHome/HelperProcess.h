#pragma once

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace korvane::testing {

// The helper program started as a second real process.
class HelperProcess {
public:
    explicit HelperProcess(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KORVANE_HOME_HELPER);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, KORVANE_HOME_HELPER, nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess() {
        if (pid_ > 0) {
            wait();
        }
    }

    // The exit status, or -1 when the process did not start or did not exit normally.
    int wait() {
        if (pid_ <= 0) {
            return -1;
        }
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

private:
    pid_t pid_ = -1;
};

} // namespace korvane::testing
