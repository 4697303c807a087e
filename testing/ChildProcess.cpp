/*
 * Starts programs with posix_spawnp and follows them to their end. runCommand reads a child's
 * output through a pipe until it closes or the time limit passes, then reaps the child and
 * returns. ChildProcess lets its program run on with output going to a file; exited reaps it
 * without blocking and keeps the result, and stop builds on exited and waitUntil to end it. The
 * processor times come from /proc, and waitUntil is the plain polling loop for waiting on peers.
 */
#include "testing/ChildProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace korvane::testing {

namespace {

// The pointers borrow the strings of `argv`, so that vector must outlive the result and stay
// unchanged; the closing null is the end mark posix_spawnp needs.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (auto& a : argv) {
        out.push_back(const_cast<char*>(a.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::milliseconds limit) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of the child: holding a copy of its own
    // input's write end, it would never see that input end. The dup2 actions below give it
    // descriptors 0, 1 and 2 without the flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = -1;
    auto args = argvOf(argv);
    // posix_spawnp returns the error number itself and does not report through errno, so the
    // message is made from `rc`.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {-1, std::string("could not start ") + argv[0] + ": " + std::strerror(rc)};
    }
    // Small inputs only (a password line): the pipe's buffer takes them whole.
    if (!input.empty()) {
        [[maybe_unused]] auto written = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);

    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        // The remainder is cut to whole milliseconds, so 0.9 ms left counts as 0 and ends the
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) {
            continue;
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // A read of 0 means every copy of the write end is closed, also those the child passed to
        // its own children.
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, std::size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by signal, such as the SIGKILL above, gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath) {
    const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + outputPath);
    }
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, null, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    auto args = argvOf(argv);
    const int rc = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    ::close(null);
    if (rc != 0) {
        throw std::runtime_error(std::string("could not start ") + argv[0] + ": " + std::strerror(rc));
    }
}

ChildProcess::~ChildProcess() {
    stop();
}

// A reaped pid may be given to another process, so the status is kept and waitpid is not called
// again. While the process runs, waitpid returns 0 and the answer is none.
std::optional<int> ChildProcess::exited() {
    if (status_) {
        return status_;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_;
}

void ChildProcess::stop() {
    // Asking exited first keeps a signal from going to a pid already reaped, and makes a second
    // stop do nothing.
    if (pid_ < 0 || exited()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!waitUntil([this] { return exited().has_value(); }, std::chrono::seconds(1))) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = -1;
    }
}

std::optional<std::chrono::milliseconds> ChildProcess::mainThreadCPUTime() const {
    if (pid_ < 0) {
        return std::nullopt;
    }
    // On Linux the main thread's id equals the process id.
    return processorTime(pid_, pid_);
}

std::optional<std::chrono::milliseconds> ChildProcess::cpuTime() const {
    if (pid_ < 0) {
        return std::nullopt;
    }
    return processorTime(pid_);
}

std::optional<std::chrono::milliseconds> processorTime(pid_t pid, std::optional<pid_t> thread) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::ifstream file(thread ? process + "/task/" + std::to_string(*thread) + "/stat" : process + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    // The command name in parentheses may hold spaces and parentheses itself; the fields after
    // it are plain numbers, the state first (field 3) and utime and stime as fields 14 and 15.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // With "7 (a b) S 1 ..." this leaves " S 1 ...", so the first word read is field 3.
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    long long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            try {
                ticks += std::stoll(field);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    // A line that ends before field 15 leaves the stream failed.
    if (!fields) {
        return std::nullopt;
    }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (perSecond <= 0) {
        return std::nullopt;
    }
    // 250 ticks at 100 per second give 2500 ms.
    return std::chrono::milliseconds(ticks * 1000 / perSecond);
}

// The condition is tried before the clock, so even a limit of zero tests it once.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int freeLoopbackPort(const std::string& address) {
    const bool v6 = address.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &a->sin_addr);
        length = sizeof(sockaddr_in);
    }
    // The port field is still zero, so bind lets the system choose one and getsockname writes it
    // into `storage`.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("no free port on " + address);
    }
    const int port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    ::close(fd);
    return port;
}

} // namespace korvane::testing
