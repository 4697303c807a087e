#pragma once

#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane::testing {

// `rclone serve sftp` over a fresh folder, on 127.0.0.1 and a free port, with a user, a password
// and a host key made for this run and a configuration file of its own (so no user setting leaks
// in). The server's "/" is `directory()`, or the WebDAV store at `storeURL` when one is given:
// rclone then hands each file it was sent to the store in one PUT before it answers the file's
// close, so that whoever keeps the store sees every file as it was written, however soon the next
// of the same name follows. Needs no root.
class RcloneServer {
public:
    static std::optional<std::string> unavailableReason();

    explicit RcloneServer(std::optional<std::string> storeURL = std::nullopt);
    ~RcloneServer();
    RcloneServer(const RcloneServer&) = delete;
    RcloneServer& operator=(const RcloneServer&) = delete;

    std::string address() const { return "127.0.0.1"; }
    int port() const { return port_; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    // The folder served as "/".
    std::string directory() const { return root_ / "served"; }

    // From now on the server signs the user in with a new password only, on the same port and
    // with the same key and folder (the server is started anew; live connections are cut).
    void changePassword();

private:
    // Starts the server on `port_`, or on a free port when it is 0.
    void launch();

    TemporaryDirectory root_;
    std::optional<std::string> storeURL_;
    int port_ = 0;
    std::string username_;
    std::string password_;
    std::unique_ptr<ChildProcess> rclone_;
};

} // namespace korvane::testing
