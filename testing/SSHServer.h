#pragma once

#include "testing/ChildProcess.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

// A real OpenSSH sshd for one test, on a loopback address and a free port, with an ed25519 host
// key made for this run and one user, "korvane-sftp", who signs in with a password that is new
// for every server (internal-sftp or the tests' own SFTP host, LogLevel VERBOSE, MaxSessions 32). Needs root:
// it creates the user when missing, sets the password with chpasswd and runs sshd itself. Servers are made
// one at a time across processes (the password belongs to the one user), so a test holds its server only as
// long as it needs it.
class SSHServer {
public:
    static constexpr std::string_view username = "korvane-sftp";

    // Why no server can be started here (not root, no sshd), or none when one can.
    static std::optional<std::string> unavailableReason();

    // `extraConfig`: lines added to the server's configuration (its ciphers, say). `hostileSFTP`:
    // the SFTP subsystem is the tests' own host (testing/sftphost) in place of OpenSSH's, told to
    // misbehave this way (a mode of that program, as the rows of HostileSFTP.h name them); what it
    // did is kept in `journal()`.
    explicit SSHServer(std::string address = "127.0.0.1", std::string extraConfig = {},
                       std::optional<std::string> hostileSFTP = std::nullopt);
    ~SSHServer();
    SSHServer(const SSHServer&) = delete;
    SSHServer& operator=(const SSHServer&) = delete;

    const std::string& address() const { return address_; }
    int port() const { return port_; }
    const std::string& password() const { return password_; }
    // A folder the user owns, for uploads.
    const std::string& uploadDirectory() const { return uploads_; }
    // A folder the user may read but not write (uploads into it are refused).
    const std::string& refusedDirectory() const { return run_; }
    const std::string& hostPublicKeyPath() const { return hostPublicKey_; }

    // sshd's log so far.
    std::string log() const;
    // How often the text occurs in the log.
    std::size_t countInLog(std::string_view text) const;
    // Waits (bounded) until the log holds the text.
    bool waitForLog(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // What the tests' own SFTP host did, a line a step of every channel: "opened <path>" and
    // "landed <path> <bytes>" (the host answered the file's close: it told the client the file is
    // whole). Empty with OpenSSH's own subsystem.
    std::vector<std::string> journal() const;
    // How often the host told the client that the file at `path` landed.
    std::size_t landings(const std::string& path) const;
    // How often the host opened the file at `path` for a client: once per time it was sent.
    std::size_t opens(const std::string& path) const;
    // Lets the host answer the file closes it holds back (the misbehaviour that holds them until
    // the test says so), and every later one at once.
    void releaseHeldAnswers() const;

private:
    std::string address_;
    int port_ = 0;
    std::string password_;
    std::string run_;
    std::string uploads_;
    std::string hostPublicKey_;
    std::string logPath_;
    std::string journalPath_;
    bool hostile_ = false;
    int lock_ = -1;
    std::unique_ptr<ChildProcess> sshd_;
};

// Randomly made text of letters and digits, for passwords and names of one run.
std::string randomToken(std::size_t length);

} // namespace korvane::testing
