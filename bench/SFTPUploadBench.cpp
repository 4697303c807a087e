// Many photo-sized files to a real sshd over loopback: through SFTPConnection with 8 and with 16
// channels, through OpenSSH's `sftp -b` batch put and through `rclone copy --transfers 8
// --checkers 8` of the same files to the same server, in one run, the order of the clients
// turned round every other round. Prints the minimum and median of each, the client's CPU time
// (user and system) and the ratios, and each side's cipher and MAC. The OpenSSH client negotiates
// ciphers libssh2 1.10 does not offer (AES-GCM, ChaCha20-Poly1305), so a second sftp row is
// pinned to the cipher and MAC ours negotiated.
//
// Needs root (the sshd launcher makes its user). Arguments: [files] [megabytes] [rounds].
#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/SSHServer.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace korvane;
using korvane::testing::SSHServer;
using namespace std::chrono_literals;

namespace {

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Row {
    std::string name;
    std::vector<double> seconds;
    std::string cipher;
    std::string mac;
    std::vector<double> cpu; // the client's user and system seconds
    double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const { return medianOf(seconds); }
};

// User and system seconds of this process (`RUSAGE_SELF`) or of its waited-for children.
double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Whether two files hold the same bytes, read in large blocks.
bool sameBytes(const std::string& a, const std::string& b) {
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    std::vector<char> x(1 << 20);
    std::vector<char> y(1 << 20);
    while (left && right) {
        left.read(x.data(), std::streamsize(x.size()));
        right.read(y.data(), std::streamsize(y.size()));
        if (left.gcount() != right.gcount() ||
            std::memcmp(x.data(), y.data(), std::size_t(left.gcount())) != 0) {
            return false;
        }
    }
    return left.eof() && right.eof();
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void clearUploads(const SSHServer& server) {
    for (auto& entry : std::filesystem::directory_iterator(server.uploadDirectory())) {
        std::filesystem::remove(entry.path());
    }
}

double runOurs(const SSHServer& server, const std::vector<std::string>& files, int channels, Row& row) {
    TestLoop loop;
    SFTPConnectionOptions options({server.address(), server.port()}, std::string(SSHServer::username),
                                  server.password(), HostKeyPolicy::verify(std::nullopt), channels, 4, 20s,
                                  {});
    auto connection = SFTPConnection::make(options);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    loop.run([&]() -> Async<void> { co_await connection->connect(); }, 60s);
    std::vector<Task<void>> uploads;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string remote = server.uploadDirectory() + "/" + std::to_string(i) + ".jpg";
        uploads.push_back(spawn(loop, [connection, file = files[i], remote]() -> Async<void> {
            co_await connection->upload(file, remote, {});
        }));
    }
    for (auto& u : uploads) {
        loop.run(u, 3600s);
    }
    const double elapsed = since(start);
    row.cpu.push_back(cpuSeconds(RUSAGE_SELF) - cpuBefore);
    auto [cipher, mac] = loop.run([&]() -> Async<std::pair<std::string, std::string>> {
        co_return co_await connection->negotiatedAlgorithms();
    });
    row.cipher = cipher;
    row.mac = mac;
    loop.run([&]() -> Async<void> { co_await connection->close(); }, 60s);
    return elapsed;
}

double runOpenSSH(const SSHServer& server, const std::string& batch, const std::string& askpass,
                  const std::string& extra, Row& row, const std::string& logPath) {
    const std::string command =
        "KORVANE_BENCH_PASSWORD='" + server.password() + "' SSH_ASKPASS='" + askpass +
        "' SSH_ASKPASS_REQUIRE=force setsid -w sftp -v -o StrictHostKeyChecking=no -o "
        "UserKnownHostsFile=/dev/null "
        "-o PubkeyAuthentication=no -o PreferredAuthentications=password -o BatchMode=no " +
        extra + " -P " + std::to_string(server.port()) + " -b '" + batch + "' " +
        std::string(SSHServer::username) + "@" + server.address() + " >'" + logPath + "' 2>&1 </dev/null";
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "sftp failed:\n%s\n", korvane::testing::readText(logPath).c_str());
        std::exit(1);
    }
    const double elapsed = since(start);
    row.cpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    // "debug1: kex: client->server cipher: aes128-ctr MAC: hmac-sha2-256 compression: none"
    const std::string log = korvane::testing::readText(logPath);
    const auto at = log.find("client->server cipher: ");
    if (at != std::string::npos) {
        const auto line = log.substr(at, log.find('\n', at) - at);
        const auto c = line.find("cipher: ") + 8;
        row.cipher = line.substr(c, line.find(' ', c) - c);
        const auto m = line.find("MAC: ") + 5;
        row.mac = line.substr(m, line.find(' ', m) - m);
    }
    return elapsed;
}

// `rclone copy` of the folder to the server, eight transfers and eight checkers, with a
// configuration of its own and the password (obscured, as rclone takes it) in its environment.
double runRclone(const SSHServer& server, const std::string& folder, const std::string& work, Row& row) {
    static const std::string obscured = [&] {
        auto result = korvane::testing::runCommand({"rclone", "obscure", server.password()});
        std::string text = result.output;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    }();
    const std::string logPath = work + "/rclone.log";
    const std::string command =
        "RCLONE_CONFIG='" + work + "/rclone.conf' RCLONE_SFTP_HOST='" + server.address() +
        "' RCLONE_SFTP_PORT=" + std::to_string(server.port()) + " RCLONE_SFTP_USER='" +
        std::string(SSHServer::username) + "' RCLONE_SFTP_PASS='" + obscured +
        "' rclone copy --transfers 8 --checkers 8 '" + folder + "' ':sftp:" + server.uploadDirectory() +
        "' >'" + logPath + "' 2>&1 </dev/null";
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "rclone failed:\n%s\n", korvane::testing::readText(logPath).c_str());
        std::exit(1);
    }
    const double elapsed = since(start);
    row.cpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    row.cipher = "(rclone's own)";
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    if (auto reason = SSHServer::unavailableReason()) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        return 1;
    }
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::size_t megabytes = argc > 2 ? std::size_t(std::atoi(argv[2])) : 5;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

    korvane::testing::TemporaryDirectory work;
    const std::string photos = work / "photos";
    std::filesystem::create_directories(photos);
    std::vector<std::string> files;
    {
        std::mt19937_64 generator(7);
        std::string bytes(megabytes * 1'000'000, '\0');
        for (int i = 0; i < fileCount; ++i) {
            for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
                const auto v = generator();
                std::memcpy(bytes.data() + k, &v, 8);
            }
            files.push_back(photos + "/IMG_" + std::to_string(i) + ".jpg");
            korvane::testing::writeText(files.back(), bytes);
        }
    }
    const std::string askpass = work / "askpass";
    korvane::testing::writeText(askpass, "#!/bin/sh\nprintf '%s\\n' \"$KORVANE_BENCH_PASSWORD\"\n");
    korvane::testing::writeText(work / "rclone.conf", "");
    ::chmod(askpass.c_str(), 0700);

    SSHServer server;
    const std::string batch = work / "batch";
    {
        std::ofstream out(batch);
        for (int i = 0; i < fileCount; ++i) {
            out << "put " << files[std::size_t(i)] << " " << server.uploadDirectory() << "/" << i << ".jpg\n";
        }
    }

    Row ours8{"SFTPConnection, 8 channels", {}, {}, {}, {}};
    Row ours16{"SFTPConnection, 16 channels", {}, {}, {}, {}};
    Row openssh{"sftp -b", {}, {}, {}, {}};
    Row pinned{"sftp -b -c (our cipher and MAC)", {}, {}, {}, {}};
    Row rclone{"rclone copy --transfers 8 --checkers 8", {}, {}, {}, {}};
    // Every file must land whole; a bench that lost bytes would measure nothing.
    const auto checkLanded = [&](const Row& row) {
        for (int i = 0; i < fileCount; ++i) {
            const std::string landed = server.uploadDirectory() + "/" + std::to_string(i) + ".jpg";
            const std::string rcloneLanded = server.uploadDirectory() + "/IMG_" + std::to_string(i) + ".jpg";
            const std::string& path = &row == &rclone ? rcloneLanded : landed;
            if (!sameBytes(path, files[std::size_t(i)])) {
                std::fprintf(stderr, "%s: %s did not land whole\n", row.name.c_str(), path.c_str());
                std::exit(1);
            }
        }
    };
    const std::vector<std::function<void()>> clients = {
        [&] {
            ours8.seconds.push_back(runOurs(server, files, 8, ours8));
            checkLanded(ours8);
        },
        [&] {
            ours16.seconds.push_back(runOurs(server, files, 16, ours16));
            checkLanded(ours16);
        },
        [&] {
            openssh.seconds.push_back(runOpenSSH(server, batch, askpass, "", openssh, work / "sftp.log"));
        },
        [&] {
            // An AEAD cipher carries its own MAC, which libssh2 names "INTEGRATED-…" and sftp
            // knows by no name: it is given the cipher alone then.
            const std::string mac = ours8.mac.starts_with("INTEGRATED") ? "" : " -o MACs=" + ours8.mac;
            pinned.seconds.push_back(
                runOpenSSH(server, batch, askpass, "-c " + ours8.cipher + mac, pinned, work / "sftp.log"));
        },
        [&] {
            rclone.seconds.push_back(runRclone(server, photos, work / "", rclone));
            checkLanded(rclone);
        },
    };
    for (int r = 0; r < rounds; ++r) {
        // Turned round every other round, so that no client always runs on a warm or a cold host;
        // ours with 8 channels runs before the pinned sftp row either way, which takes its cipher.
        std::vector<std::size_t> order = {0, 1, 2, 3, 4};
        if (r % 2 == 1) {
            order = {4, 0, 3, 2, 1};
        }
        for (std::size_t k : order) {
            clearUploads(server);
            clients[k]();
        }
    }
    clearUploads(server);

    const double total = double(fileCount) * double(megabytes) * 1e6;
    std::printf("%d files of %zu MB to sshd over loopback, %d rounds\n\n", fileCount, megabytes, rounds);
    std::printf(
        "| | min s | median s | median MB/s | client CPU s (median) | cipher | MAC | speed ÷ sftp -b | "
        "speed ÷ rclone |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Row* row : {&ours8, &ours16, &openssh, &pinned, &rclone}) {
        std::printf("| %s | %.2f | %.2f | %.0f | %.2f | %s | %s | %.2f | %.2f |\n", row->name.c_str(),
                    row->min(), row->median(), total / 1e6 / row->median(), medianOf(row->cpu),
                    row->cipher.c_str(), row->mac.c_str(), openssh.median() / row->median(),
                    rclone.median() / row->median());
    }
    return 0;
}
