#include "testing/RcloneServer.h"

#include "testing/FileContents.h"
#include "testing/SSHServer.h"

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

std::optional<std::string> RcloneServer::unavailableReason() {
    if (runCommand({"rclone", "version"}).exitCode != 0)
        return "rclone is not installed (scripts/install-deps installs it); skipped";
    return std::nullopt;
}

RcloneServer::RcloneServer(std::optional<std::string> storeURL)
    : storeURL_(std::move(storeURL)) {
    if (auto reason = unavailableReason())
        throw std::runtime_error(*reason);
    ::mkdir(directory().c_str(), 0700);
    ::mkdir((root_ / "cache").c_str(), 0700);
    username_ = "u" + randomToken(8);
    password_ = randomToken(24);
    auto made = runCommand({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", root_ / "host_key"});
    if (made.exitCode != 0)
        throw std::runtime_error("ssh-keygen failed: " + made.output);
    writeText(root_ / "rclone.conf", "");
    launch();
}

void RcloneServer::changePassword() {
    rclone_.reset();
    password_ = randomToken(24);
    launch();
}

void RcloneServer::launch() {
    const bool anyPort = port_ == 0;
    const std::string logPath = root_ / "rclone.log";
    // Names are sent to the store as they came, as the folder would have them.
    const std::string served =
        storeURL_ ? ":webdav,url='" + *storeURL_ + "',vendor=other,encoding=Slash:" : directory();
    for (int attempt = 0;; ++attempt) {
        if (anyPort)
            port_ = freeLoopbackPort();
        writeText(logPath, "");
        rclone_ =
            std::make_unique<ChildProcess>(std::vector<std::string>{"rclone",
                                                                    "serve",
                                                                    "sftp",
                                                                    served,
                                                                    "--addr",
                                                                    "127.0.0.1:" + std::to_string(port_),
                                                                    "--user",
                                                                    username_,
                                                                    "--pass",
                                                                    password_,
                                                                    "--key",
                                                                    root_ / "host_key",
                                                                    "--config",
                                                                    root_ / "rclone.conf",
                                                                    "--cache-dir",
                                                                    root_ / "cache",
                                                                    "--vfs-cache-mode",
                                                                    "writes",
                                                                    "--vfs-write-back",
                                                                    "0s",
                                                                    "-v"},
                                           logPath);
        const bool up = waitUntil(
            [&] {
                return readText(logPath).find("listening") != std::string::npos ||
                       rclone_->exited().has_value();
            },
            std::chrono::seconds(15));
        if (up && !rclone_->exited())
            return;
        rclone_.reset();
        if (attempt == 4)
            throw std::runtime_error("rclone did not start: " + readText(logPath));
    }
}

RcloneServer::~RcloneServer() {
    rclone_.reset();
}

} // namespace korvane::testing
