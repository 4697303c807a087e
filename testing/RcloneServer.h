#pragma once

#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane::testing {

// `rclone serve sftp` over a fresh folder, on 127.0.0.1 (or `Kept::address`) and a free port, with a user, a
// password and a host key made for this run and a configuration file of its own (so no user setting leaks
// in). The server's "/" is `directory()`, or the bucket of an object store (of the S3 kind, signing nothing)
// a kept server is given (`Kept::store`): rclone then hands each file it was sent to the store in one PUT
// before it answers the file's close, so that whoever keeps the store sees every file as it was written,
// however soon the next of the same name follows. Needs no root.
class RcloneServer {
public:
    static std::optional<std::string> unavailableReason();

    struct Store {
        // "http://<address>:<port>"
        std::string endpoint;
        std::string bucket;
    };
    // A server that outlives its process: its folder, host key, user and password kept in `root`.
    struct Kept {
        // Holds the served folder, the host key and the configuration; made when missing.
        std::string root;
        // Made when empty.
        std::string username;
        std::string password;
        // Taken when it is free; another free port when it is not (or when 0).
        int port = 0;
        // The store's bucket served as "/" instead of `directory()` when given (see above).
        std::optional<Store> store{};
        // Where it listens: loopback, or the address of a network namespace's own link for a
        // client in another namespace.
        std::string address = "127.0.0.1";
    };
    // The folder a server kept in `root` serves, known before it starts.
    static std::string directoryIn(const std::string& root) { return root + "/served"; }

    RcloneServer();
    // A server of a process that was killed is stopped first: two never serve one folder.
    explicit RcloneServer(Kept kept);
    ~RcloneServer();
    RcloneServer(const RcloneServer&) = delete;
    RcloneServer& operator=(const RcloneServer&) = delete;

    const std::string& address() const { return address_; }
    int port() const { return port_; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    // The folder served as "/".
    std::string directory() const { return directoryIn(root_); }

    // From now on the server signs the user in with a new password only, on the same port and
    // with the same key and folder (the server is started anew; live connections are cut).
    void changePassword();

private:
    void prepare();
    // Starts the server on `port_`, or on a free port when it is 0; with `orAnyPort`, on a free
    // port when `port_` is taken.
    void launch(bool orAnyPort = false);

    std::optional<TemporaryDirectory> temporary_;
    std::string root_;
    std::optional<Store> store_;
    std::string address_ = "127.0.0.1";
    int port_ = 0;
    std::string username_;
    std::string password_;
    std::unique_ptr<ChildProcess> rclone_;
};

} // namespace korvane::testing
