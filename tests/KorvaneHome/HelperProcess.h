#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korvane::testing {

// The helper program started as a second real process. Started with `Talk::pipes`, its standard
// input and output are pipes: the test reads the lines it reports and lets it go on by closing
// its input, so that neither side waits on a timer for the other.
class HelperProcess {
public:
    enum class Talk { none, pipes };

    explicit HelperProcess(std::vector<std::string> arguments, Talk talk = Talk::none) {
        arguments.insert(arguments.begin(), KORVANE_HOME_HELPER);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (talk == Talk::pipes && ::pipe2(input, O_CLOEXEC) == 0 && ::pipe2(output, O_CLOEXEC) == 0) {
            ::posix_spawn_file_actions_adddup2(&actions, input[0], 0);
            ::posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        }
        if (::posix_spawn(&pid_, KORVANE_HOME_HELPER, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        ::posix_spawn_file_actions_destroy(&actions);
        closeDescriptor(input[0]);
        closeDescriptor(output[1]);
        toChild_ = input[1];
        fromChild_ = output[0];
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess() {
        closeInput();
        if (pid_ > 0) {
            wait();
        }
        closeDescriptor(fromChild_);
    }

    // The next line the helper printed, without its line feed; empty at its end of output.
    std::string readLine() {
        std::string line;
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(fromChild_, &c, 1);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0 || c == '\n') {
                return line;
            }
            line.push_back(c);
        }
    }

    pid_t pid() const noexcept { return pid_; }
    void kill(int signal) const {
        if (pid_ > 0) {
            ::kill(pid_, signal);
        }
    }

    // Sends the helper one line. False when it is gone: the write then fails with EPIPE, and the
    // SIGPIPE it raises is consumed while blocked, before it could end the test.
    bool writeLine(const std::string& line) {
        const std::string text = line + "\n";
        sigset_t pipe;
        sigset_t before;
        ::sigemptyset(&pipe);
        ::sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, &before);
        ssize_t written = 0;
        do {
            written = ::write(toChild_, text.data(), text.size());
        } while (written < 0 && errno == EINTR);
        if (written < 0 && errno == EPIPE) {
            const timespec none{0, 0};
            while (::sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return written == static_cast<ssize_t>(text.size());
    }

    // Tells a helper that waits on its input to go on.
    void closeInput() { closeDescriptor(toChild_); }

    // The exit status, or -1 when the process did not start or did not exit normally.
    int wait() {
        if (pid_ <= 0) {
            return -1;
        }
        closeInput();
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

private:
    static void closeDescriptor(int& descriptor) {
        if (descriptor >= 0) {
            ::close(descriptor);
            descriptor = -1;
        }
    }

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

} // namespace korvane::testing
