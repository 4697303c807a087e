#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::testing {

// What a finished command printed and how it ended.
struct CommandResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output; // standard output and standard error together
};

// Runs a program (looked up on PATH) to its end with the given standard input; for the small
// set-up commands of the test peers (ssh-keygen, useradd, chpasswd). Gives up after `limit`,
// killing it.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// A long-running peer process (sshd, rclone) with its output going to a file. Destroying it stops
// the process: SIGTERM, then SIGKILL when it has not ended within a second.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status when the process has ended (without waiting), else none.
    std::optional<int> exited();
    void stop();
    // The processor time its main thread has spent so far, in user and system mode together (to
    // the kernel's tick), read from /proc; none when it cannot be read. A program's event loop
    // runs on that thread: it tells whether the program rests while nothing happens.
    std::optional<std::chrono::milliseconds> mainThreadCPUTime() const;
    // The same of all its threads together.
    std::optional<std::chrono::milliseconds> cpuTime() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The processor time a process (or one thread of it, by its id) has spent so far, in user and
// system mode together, to the kernel's tick, read from /proc; none when it cannot be read.
std::optional<std::chrono::milliseconds> processorTime(pid_t pid, std::optional<pid_t> thread = std::nullopt);

// Polls `ready` every 2 ms until it holds or `limit` passes; for peers that must answer.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit);

// A TCP port on the loopback address that nothing listened on a moment ago.
int freeLoopbackPort(const std::string& address = "127.0.0.1");

} // namespace korvane::testing
