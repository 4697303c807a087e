// A 1 GiB card file saved from the loopback camera over HTTPS with Digest: through the camera
// client's download (written in 64 KiB pieces, as it saves a card file), side by side in one run
// with `curl --digest -k -o` of the same URL, the order alternated round by round. The camera is
// the emulator in this process, serving the file from disk; the file is made at run time in a
// temporary folder and stays in the page cache, so what is measured is the transfer.
//
// Arguments: [rounds] [MiB] (default 5 rounds of 1024 MiB). Needs about three times the size free in
// the temporary folder.
#include "BenchFigures.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace korvane;
using korvane::bench::Rounds;

namespace {

std::uint64_t fileSize = std::uint64_t(1) << 30;

double megabytesPerSecond(std::chrono::steady_clock::duration took) {
    return static_cast<double>(fileSize) / 1e6 / std::chrono::duration<double>(took).count();
}

void expectWhole(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::file_size(file, error) != fileSize) {
        std::fprintf(stderr, "%s: not the whole file\n", file.c_str());
        std::exit(1);
    }
    std::filesystem::remove(file, error);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2) {
        fileSize = std::uint64_t(std::max(1, std::atoi(argv[2]))) << 20;
    }
    // Static, so that a run that fails midway (std::exit) takes its gigabytes along too.
    static testing::TemporaryDirectory card;
    const auto folder = std::filesystem::path(card.path()) / "sd" / "100EMU";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "MVI_0001.MP4", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::uint64_t at = 0; at < fileSize; at += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = static_cast<char>((at + i) * 2654435761u >> 24);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        if (!out.flush()) {
            std::fprintf(stderr, "could not write the card file in %s\n", card.path().c_str());
            return 1;
        }
    }
    testing::CameraEmulator camera({.tls = true, .cardFolder = card.path()});
    const std::string path = "ccapi/ver100/contents/sd/100EMU/MVI_0001.MP4";
    const std::string url = camera.baseURL() + "/" + path;
    static testing::TemporaryDirectory saved;
    const auto destination = std::filesystem::path(saved.path()) / "MVI_0001.MP4";

    TestLoop loop;
    auto client = CCAPIClient::make({.host = camera.address(),
                                     .port = camera.port(),
                                     .useTLS = true,
                                     .credentials = CCAPICredentials{camera.user(), camera.password()}});
    Rounds ours, curl;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            const auto start = std::chrono::steady_clock::now();
            if (oursNow) {
                loop.run([&] { return client->download(path, {}, destination); }, std::chrono::minutes(10));
            } else {
                const auto result = testing::runCommand({"curl", "--silent", "--show-error", "--digest", "-k",
                                                         "-u", camera.user() + ":" + camera.password(), "-o",
                                                         destination.string(), url},
                                                        {}, std::chrono::minutes(10));
                if (result.exitCode != 0) {
                    std::fprintf(stderr, "curl failed: %s\n", result.output.c_str());
                    return 1;
                }
            }
            const auto took = std::chrono::steady_clock::now() - start;
            expectWhole(destination);
            (oursNow ? ours : curl).add(megabytesPerSecond(took));
        }
    }
    std::printf("%.0f MiB card file over HTTPS with Digest from the loopback camera, %d rounds\n",
                double(fileSize) / (1 << 20), rounds);
    std::printf("| saved by | median MB/s | min MB/s |\n|---|---|---|\n");
    std::printf("| CCAPIClient download, 64 KiB writes | %.0f | %.0f |\n", ours.median(), ours.min());
    std::printf("| curl --digest -k -o | %.0f | %.0f |\n", curl.median(), curl.min());
    std::printf("ratio to curl (medians; mins): %.2f; %.2f\n", ours.median() / curl.median(),
                ours.min() / curl.min());
    return 0;
}
