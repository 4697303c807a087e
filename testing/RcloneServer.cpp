#include "testing/RcloneServer.h"

#include "testing/FileContents.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

namespace fs = std::filesystem;

namespace {

// The server a killed process left running over the kept folder `root` (its process id kept
// beside it, and its command line naming that folder's host key, so that no other process is ever
// taken for it) is stopped, so that the folder and its port are free again.
void stopLeftServer(const std::string& root) {
    std::istringstream kept(readText(root + "/rclone.pid"));
    pid_t pid = 0;
    if (!(kept >> pid) || pid <= 1) {
        return;
    }
    const std::string procFolder = "/proc/" + std::to_string(pid);
    std::string commandLine = readText(procFolder + "/cmdline");
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    if (!commandLine.starts_with("rclone serve sftp ") ||
        commandLine.find(" --key " + root + "/host_key ") == std::string::npos) {
        return;
    }
    ::kill(pid, SIGKILL);
    // Not a child of this process: gone once the system has taken its entry away (or left it a
    // zombie of its own parent, which holds no port).
    waitUntil(
        [&] {
            const std::string status = readText(procFolder + "/stat");
            return status.empty() || status.find(") Z") != std::string::npos;
        },
        std::chrono::seconds(5));
}

} // namespace

std::optional<std::string> RcloneServer::unavailableReason() {
    if (runCommand({"rclone", "version"}).exitCode != 0) {
        return "rclone is not installed (scripts/install-deps installs it); skipped";
    }
    return std::nullopt;
}

RcloneServer::RcloneServer()
    : temporary_(std::in_place) {
    root_ = temporary_->path();
    prepare();
    launch();
}

RcloneServer::RcloneServer(Kept kept)
    : root_(std::move(kept.root))
    , store_(std::move(kept.store))
    , address_(std::move(kept.address))
    , port_(kept.port)
    , username_(std::move(kept.username))
    , password_(std::move(kept.password)) {
    ::mkdir(root_.c_str(), 0700);
    stopLeftServer(root_);
    // What a server killed halfway kept of a file it had not handed over was never answered to
    // its sender, who sends it again: a server started on it would hand it over a second time.
    std::error_code ignored;
    fs::remove_all(root_ + "/cache", ignored);
    prepare();
    launch(true);
}

void RcloneServer::prepare() {
    if (auto reason = unavailableReason()) {
        throw std::runtime_error(*reason);
    }
    ::mkdir(directory().c_str(), 0700);
    ::mkdir((root_ + "/cache").c_str(), 0700);
    if (username_.empty()) {
        username_ = "u" + randomToken(8);
    }
    if (password_.empty()) {
        password_ = randomToken(24);
    }
    const std::string hostKey = root_ + "/host_key";
    if (!fs::exists(hostKey)) {
        // A key half made by a process that was killed is made again.
        fs::remove(hostKey + ".pub");
        auto made = runCommand({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", hostKey});
        if (made.exitCode != 0) {
            throw std::runtime_error("ssh-keygen failed: " + made.output);
        }
    }
    writeText(root_ + "/rclone.conf", "");
}

void RcloneServer::changePassword() {
    rclone_.reset();
    password_ = randomToken(24);
    launch();
}

void RcloneServer::launch(bool orAnyPort) {
    const bool anyPort = port_ == 0;
    const std::string logPath = root_ + "/rclone.log";
    // Names are sent to the store as they came, as the folder would have them; every file goes in
    // one PUT, whatever its size; nothing is signed, and the bucket is known to be there.
    const std::string served = store_
                                   ? ":s3,provider=Other,endpoint='" + store_->endpoint +
                                         "',force_path_style=true,no_check_bucket=true,list_url_encode=true,"
                                         "upload_cutoff=5G,encoding=Slash:" +
                                         store_->bucket
                                   : directory();
    for (int attempt = 0;; ++attempt) {
        if (anyPort || (orAnyPort && attempt > 0)) {
            port_ = freeLoopbackPort();
        }
        writeText(logPath, "");
        std::vector<std::string> command{"rclone",
                                         "serve",
                                         "sftp",
                                         served,
                                         "--addr",
                                         address_ + ":" + std::to_string(port_),
                                         "--user",
                                         username_,
                                         "--pass",
                                         password_,
                                         "--key",
                                         root_ + "/host_key",
                                         "--config",
                                         root_ + "/rclone.conf",
                                         "--cache-dir",
                                         root_ + "/cache",
                                         "--vfs-cache-mode",
                                         "writes",
                                         "--vfs-write-back",
                                         "0s",
                                         "-v"};
        if (store_) {
            // A CA bundle named for the machine's own object stores is nothing the store here
            // answers by (rclone refuses to start with one over plain HTTP).
            command.insert(command.begin(), {"env", "-u", "AWS_CA_BUNDLE"});
            // Nothing the service keeps depends on the times a client sets; each would be one
            // more request to the store (a copy in place).
            command.push_back("--no-modtime");
        }
        rclone_ = std::make_unique<ChildProcess>(command, logPath);
        const bool up = waitUntil(
            [&] {
                return readText(logPath).find("listening") != std::string::npos ||
                       rclone_->exited().has_value();
            },
            std::chrono::seconds(15));
        if (up && !rclone_->exited()) {
            if (!temporary_) {
                writeText(root_ + "/rclone.pid", std::to_string(rclone_->pid()) + "\n");
            }
            return;
        }
        rclone_.reset();
        if (attempt == 4) {
            throw std::runtime_error("rclone did not start: " + readText(logPath));
        }
    }
}

RcloneServer::~RcloneServer() {
    rclone_.reset();
}

} // namespace korvane::testing
