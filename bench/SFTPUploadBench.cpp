// Many photo-sized files to a real sshd over loopback: through SFTPConnection with 8 and with 16
// channels, and through OpenSSH's `sftp -b` batch put of the same files to the same server, in one
// run. Prints the minimum and median of each, the ratio, and each side's cipher and MAC. The
// OpenSSH client negotiates ciphers libssh2 1.10 does not offer (AES-GCM, ChaCha20-Poly1305), so a
// second sftp row is pinned to the cipher and MAC ours negotiated.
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
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace korvane;
using korvane::testing::SSHServer;
using namespace std::chrono_literals;

namespace {

struct Row {
    std::string name;
    std::vector<double> seconds;
    std::string cipher;
    std::string mac;
    double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const {
        auto s = seconds;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void clearUploads(const SSHServer& server) {
    for (auto& entry : std::filesystem::directory_iterator(server.uploadDirectory()))
        std::filesystem::remove(entry.path());
}

double runOurs(const SSHServer& server, const std::vector<std::string>& files, int channels, Row& row) {
    TestLoop loop;
    SFTPConnectionOptions options({server.address(), server.port()}, std::string(SSHServer::username),
                                  server.password(), HostKeyPolicy::verify(std::nullopt), channels, 4, 20s,
                                  {});
    auto connection = SFTPConnection::make(options);
    const auto start = std::chrono::steady_clock::now();
    loop.run([&]() -> Async<void> { co_await connection->connect(); }, 60s);
    std::vector<Task<void>> uploads;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string remote = server.uploadDirectory() + "/" + std::to_string(i) + ".jpg";
        uploads.push_back(spawn(loop, [connection, file = files[i], remote]() -> Async<void> {
            co_await connection->upload(file, remote, {});
        }));
    }
    for (auto& u : uploads)
        loop.run(u, 3600s);
    const double elapsed = since(start);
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
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "sftp failed:\n%s\n", korvane::testing::readText(logPath).c_str());
        std::exit(1);
    }
    const double elapsed = since(start);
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
    std::vector<std::string> files;
    {
        std::mt19937_64 generator(7);
        std::string bytes(megabytes * 1'000'000, '\0');
        for (int i = 0; i < fileCount; ++i) {
            for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
                const auto v = generator();
                std::memcpy(bytes.data() + k, &v, 8);
            }
            files.push_back(work / ("IMG_" + std::to_string(i) + ".jpg"));
            korvane::testing::writeText(files.back(), bytes);
        }
    }
    const std::string askpass = work / "askpass";
    korvane::testing::writeText(askpass, "#!/bin/sh\nprintf '%s\\n' \"$KORVANE_BENCH_PASSWORD\"\n");
    ::chmod(askpass.c_str(), 0700);

    SSHServer server;
    const std::string batch = work / "batch";
    {
        std::ofstream out(batch);
        for (int i = 0; i < fileCount; ++i)
            out << "put " << files[std::size_t(i)] << " " << server.uploadDirectory() << "/" << i << ".jpg\n";
    }

    Row ours8{"SFTPConnection, 8 channels", {}, {}, {}};
    Row ours16{"SFTPConnection, 16 channels", {}, {}, {}};
    Row openssh{"sftp -b", {}, {}, {}};
    Row pinned{"sftp -b -c (our cipher and MAC)", {}, {}, {}};
    for (int r = 0; r < rounds; ++r) {
        clearUploads(server);
        ours8.seconds.push_back(runOurs(server, files, 8, ours8));
        clearUploads(server);
        ours16.seconds.push_back(runOurs(server, files, 16, ours16));
        clearUploads(server);
        openssh.seconds.push_back(runOpenSSH(server, batch, askpass, "", openssh, work / "sftp.log"));
        clearUploads(server);
        pinned.seconds.push_back(runOpenSSH(server, batch, askpass,
                                            "-c " + ours8.cipher + " -o MACs=" + ours8.mac, pinned,
                                            work / "sftp.log"));
    }
    clearUploads(server);

    const double total = double(fileCount) * double(megabytes) * 1e6;
    std::printf("%d files of %zu MB to sshd over loopback, %d rounds\n\n", fileCount, megabytes, rounds);
    std::printf("| | min s | median s | median MB/s | cipher | MAC | sftp -b median ÷ this median "
                "|\n|---|---|---|---|---|---|---|\n");
    for (const Row* row : {&ours8, &ours16, &openssh, &pinned}) {
        std::printf("| %s | %.2f | %.2f | %.0f | %s | %s | %.2f |\n", row->name.c_str(), row->min(),
                    row->median(), total / 1e6 / row->median(), row->cipher.c_str(), row->mac.c_str(),
                    openssh.median() / row->median());
    }
    return 0;
}
