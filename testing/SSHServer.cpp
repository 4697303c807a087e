/*
 * Runs a real sshd for one test and reads back what it did. The constructor takes a machine-wide
 * lock, readies the account, its password and its login shell, lays out a run folder under /tmp,
 * then writes a configuration and starts the daemon, trying another port if it does not come up.
 * The destructor stops the daemon, puts the shell back and removes the folder, and lets the lock
 * go last because account, password and shell are shared by every server. The query methods cache
 * nothing: they read sshd's log or the SFTP host's journal from disk on each call, so their
 * answers can grow while the daemon runs.
 */
#include "testing/SSHServer.h"

#include "testing/FileContents.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

namespace {

constexpr const char* sshdPath = "/usr/sbin/sshd";
// Every server of every test process takes this lock while it lives: they share one user and
// so one password.
constexpr const char* lockPath = "/run/lock/korvane-sftp-sshd.lock";

void check(const CommandResult& r, const std::string& what) {
    if (r.exitCode != 0) {
        throw std::runtime_error(what + " failed: " + r.output);
    }
}

// Returns the descriptor that holds the lock; closing it releases the lock, and so does the death
// of the process, so a killed test leaves none behind. The lock is tried without blocking and
// polled, which is what bounds the wait.
int takeLock() {
    // A freshly booted or minimal system may not have the lock folder yet (it is a tmpfs).
    ::mkdir("/run/lock", 01777);
    // Without O_CLOEXEC a started program would inherit the descriptor and could keep the lock
    // held after this process closed its own.
    const int fd = ::open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error(std::string("cannot open ") + lockPath);
    }
    const bool taken =
        waitUntil([fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }, std::chrono::seconds(240));
    if (!taken) {
        ::close(fd);
        throw std::runtime_error("another test kept the sshd lock for four minutes");
    }
    return fd;
}

// The account's login shell: sshd runs every subsystem but its own internal-sftp through it
// (`<shell> -c <command>`), so a server with the tests' own SFTP host makes that host the shell,
// and every other server gives the account back its shell that runs nothing.
void setShell(const std::string& user, const std::string& shell) {
    const passwd* account = ::getpwnam(user.c_str());
    // Skips usermod when nothing would change. An unknown account falls through to usermod, whose
    // failure is thrown by check.
    if (account != nullptr && shell == account->pw_shell) {
        return;
    }
    check(runCommand({"usermod", "--shell", shell, user}), "usermod --shell");
}

constexpr const char* noShell = "/usr/sbin/nologin";

} // namespace

std::string randomToken(std::size_t length) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // Both bounds are inclusive and sizeof counts the closing NUL: 62 characters make 63, so the
    // last index is 61.
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 2);
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(alphabet[pick(device)]);
    }
    return out;
}

std::optional<std::string> SSHServer::unavailableReason() {
    if (::geteuid() != 0) {
        return "sshd tests need root (they create a user and run sshd); skipped";
    }
    if (::access(sshdPath, X_OK) != 0) {
        return "sshd tests need /usr/sbin/sshd (openssh-server); skipped";
    }
    return std::nullopt;
}

SSHServer::SSHServer(std::string address, std::string extraConfig, std::optional<std::string> hostileSFTP)
    : address_(std::move(address))
    , hostile_(hostileSFTP.has_value()) {
    if (auto reason = unavailableReason()) {
        throw std::runtime_error(*reason);
    }
    // Taken before the try block: takeLock closes its own descriptor when it fails, so the catch
    // block below can count on a lock to close.
    lock_ = takeLock();
    // A constructor that throws never gets its destructor run, so the catch block does the same
    // teardown for whatever was made so far.
    try {
        const std::string user(username);
        if (::getpwnam(user.c_str()) == nullptr) {
            check(runCommand({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                              "--shell", "/usr/sbin/nologin", user}),
                  "useradd");
        }
        password_ = randomToken(24);
        // chpasswd reads "user:password" lines from its input, which keeps the password off the
        // command line.
        check(runCommand({"chpasswd"}, user + ":" + password_ + "\n"), "chpasswd");
        ::mkdir("/run/sshd", 0755);

        char pattern[] = "/tmp/korvane-sshd-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        // Set only once the folder exists, so an empty run_ tells the catch block there is nothing
        // to remove.
        run_ = pattern;
        ::chmod(run_.c_str(), 0755); // the user walks through it to the upload folder
        uploads_ = run_ + "/uploads";
        ::mkdir(uploads_.c_str(), 0755);
        // getpwnam's result lives in storage that a later call may overwrite, and setShell calls
        // it again, so account must not be used after setShell.
        const passwd* account = ::getpwnam(user.c_str());
        if (account == nullptr || ::chown(uploads_.c_str(), account->pw_uid, account->pw_gid) != 0) {
            throw std::runtime_error("cannot give the upload folder to " + user);
        }

        std::string subsystem = "internal-sftp";
        if (hostileSFTP) {
#ifdef KORVANE_HOSTILE_SFTP
            // A copy the account can reach wherever the build tree lies.
            const std::string host = run_ + "/hostile-sftp";
            std::filesystem::copy_file(KORVANE_HOSTILE_SFTP, host);
            ::chmod(host.c_str(), 0755);
            // The run folder itself stays root's, so the account needs a folder of its own to
            // write the journal in.
            const std::string journal = run_ + "/journal";
            ::mkdir(journal.c_str(), 0755);
            if (::chown(journal.c_str(), account->pw_uid, account->pw_gid) != 0) {
                throw std::runtime_error("cannot give the journal folder to " + user);
            }
            journalPath_ = journal + "/steps";
            // The account's shell is the host itself, so this line names no program: it carries
            // just the mode and the journal's path.
            subsystem = *hostileSFTP + " " + journalPath_;
            setShell(user, host);
#else
            throw std::runtime_error("the tests' own SFTP host was not built");
#endif
        } else {
            setShell(user, noShell);
        }

        const std::string hostKey = run_ + "/ssh_host_ed25519_key";
        hostPublicKey_ = hostKey + ".pub";
        check(
            runCommand({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "korvane-test", "-f", hostKey}),
            "ssh-keygen");
        logPath_ = run_ + "/sshd.log";

        for (int attempt = 0;; ++attempt) {
            port_ = freeLoopbackPort(address_);
            const std::string config = run_ + "/sshd_config";
            // For a keyword such as MaxSessions sshd keeps the first value it reads, so
            // extraConfig, coming last, adds settings rather than replacing those above it.
            writeText(config, "Port " + std::to_string(port_) + "\n" + "ListenAddress " + address_ + "\n" +
                                  "HostKey " + hostKey +
                                  "\n"
                                  "PidFile none\n"
                                  "PasswordAuthentication yes\n"
                                  "KbdInteractiveAuthentication no\n"
                                  "PubkeyAuthentication no\n"
                                  "UsePAM no\n"
                                  "MaxSessions 32\n"
                                  "Subsystem sftp " +
                                  subsystem +
                                  "\n"
                                  "LogLevel VERBOSE\n"
                                  "AllowUsers " +
                                  user + "\n" + extraConfig);
            ::chmod(config.c_str(), 0600);
            // Emptied for each attempt, so the wait below and the error message see this attempt's
            // lines only.
            writeText(logPath_, "");
            // With -D sshd stays in the foreground, so the child held here is the daemon itself
            // and not a parent that has already left.
            sshd_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{sshdPath, "-D", "-f", config, "-E", logPath_}, run_ + "/sshd.out");
            const std::string listening =
                "Server listening on " + address_ + " port " + std::to_string(port_);
            // The wait also ends when sshd exits, so a failed start is noticed at once; that is
            // why exited() is asked again below.
            const bool up =
                waitUntil([&] { return countInLog(listening) > 0 || sshd_->exited().has_value(); },
                          std::chrono::seconds(10));
            if (up && !sshd_->exited()) {
                break;
            }
            sshd_.reset();
            // Another program may have taken the port between the probe and sshd's bind.
            if (attempt == 4) {
                throw std::runtime_error("sshd did not start: " + log() + readText(run_ + "/sshd.out"));
            }
        }
    } catch (...) {
        sshd_.reset();
        if (hostile_) {
            setShell(std::string(username), noShell);
        }
        if (!run_.empty()) {
            std::filesystem::remove_all(run_);
        }
        ::close(lock_);
        throw;
    }
}

SSHServer::~SSHServer() {
    // The daemon goes before its folder, and the shell is put back while the lock is still held:
    // later, it could overwrite the shell the next server had set.
    sshd_.reset();
    if (hostile_) {
        try {
            setShell(std::string(username), noShell);
        } catch (const std::exception&) {
            // The next server sets the shell it needs whatever this one left.
        }
    }
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(run_, ignored);
    ::close(lock_);
}

std::string SSHServer::log() const {
    return readText(logPath_);
}

// Occurrences are counted without overlap: "aa" is found twice in "aaaa". The text must not be
// empty, since the search moves on by its length.
std::size_t SSHServer::countInLog(std::string_view text) const {
    const std::string all = log();
    std::size_t count = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

// Looks at the whole log, so a text written before the call satisfies it at once; false means the
// limit passed first.
bool SSHServer::waitForLog(std::string_view text, std::chrono::milliseconds limit) const {
    return waitUntil([&] { return countInLog(text) > 0; }, limit);
}

std::vector<std::string> SSHServer::journal() const {
    std::vector<std::string> lines;
    if (journalPath_.empty()) {
        return lines;
    }
    std::istringstream text(readText(journalPath_));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// After the prefix only the byte count may follow, without a space. For "/a", "landed /a 12"
// counts, while "landed /a b 12" leaves "b 12" and belongs to the file "/a b".
std::size_t SSHServer::landings(const std::string& path) const {
    const std::string prefix = "landed " + path + " ";
    std::size_t count = 0;
    for (const std::string& line : journal()) {
        count += line.starts_with(prefix) && line.find(' ', prefix.size()) == std::string::npos;
    }
    return count;
}

// Compares whole lines, so "/a" does not count "opened /a.part".
std::size_t SSHServer::opens(const std::string& path) const {
    const std::string line = "opened " + path;
    const auto lines = journal();
    return std::size_t(std::count(lines.begin(), lines.end(), line));
}

// Meant for a server made with hostileSFTP: otherwise journalPath_ is empty and no host is there
// to look.
void SSHServer::releaseHeldAnswers() const {
    // The host looks for this file beside its journal.
    writeText(journalPath_ + ".release", "");
}

} // namespace korvane::testing
