// The upload ledger's start-up read of a large ledger: a generated file of one million entry lines
// (a large library sent over years: every photo with its path, name and capture time), read by a
// new UploadLedger in a process of its own, side by side with `wc -l` reading the same file. Prints
// the wall time, CPU time and peak resident memory of both, least and median of several runs, with
// the machine's load, and checks that lookups still answer.
//
// Arguments: [lines] [runs]; 1000000 lines and 5 runs by default.
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvane;

namespace {

const std::string scope = "https://api.korvane.com#4711";

std::string pathOf(long i) {
    return "/home/ada/Pictures/Library/" + std::to_string(2010 + i % 15) + "/" + std::to_string(1 + i % 12) +
           "/Trip " + std::to_string(i / 997) + "/IMG_" + std::to_string(100000 + i) + ".JPG";
}

std::string capturedAtOf(long i) {
    char text[32];
    std::snprintf(text, sizeof text, "%04ld:%02ld:%02ld %02ld:%02ld:%02ld", 2010 + i % 15, 1 + i % 12,
                  1 + i % 28, i % 24, (i / 24) % 60, (i / 1440) % 60);
    return text;
}

UploadLedgerEntry entryOf(long i) {
    return {scope,
            pathOf(i),
            double(2'000'000 + i % 9'000'000),
            1.4e12 + double(i) * 1000.5,
            "IMG_" + std::to_string(100000 + i) + ".JPG",
            capturedAtOf(i),
            std::int64_t(5'000'000 + i),
            UploadAcknowledgement::server,
            UploadLedgerSource::upload,
            "2024-06-01T08:00:00.250Z"};
}

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0; // user and system: the wall time on a busy machine says less
    double peakMB = 0;
    int status = 0;
};

// Runs the work in a child process, so that its peak memory is its own.
template <class F> Measured inChild(F work) {
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::_Exit(work());
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    const auto cpu = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {std::chrono::duration<double>(end - start).count(), cpu(usage.ru_utime) + cpu(usage.ru_stime),
            double(usage.ru_maxrss) / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

} // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    korvane::testing::TemporaryDirectory folder;
    const std::string path = folder / "upload-ledger.jsonl";
    {
        std::ofstream out(path, std::ios::binary);
        out << UploadLedgerLine::headerLine("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f");
        for (long i = 0; i < lines; ++i) {
            out << UploadLedgerLine::entryLine(entryOf(i));
        }
    }
    std::printf("ledger: %ld lines, %.1f MB\n", lines,
                double(std::ifstream(path, std::ios::ate).tellg()) / 1e6);

    const auto loadNow = [] {
        std::ifstream in("/proc/loadavg");
        std::string first;
        in >> first;
        return first;
    };
    std::printf("machine load (1 min) before: %s\n", loadNow().c_str());
    // The machine may be busy: every figure is taken several times, the ledger and `wc -l` in
    // turn, and shown as its least and its median.
    std::vector<Measured> ledgerRuns, wcRuns;
    for (int run = 0; run < runs; ++run) {
        const Measured ledger = inChild([&] {
            TestLoop loop;
            auto log = std::make_shared<MemoryLogDestination>();
            KorvaneLogger logger(LogLevel::info, {}, {}, log);
            auto ledger =
                std::make_shared<UploadLedger>(path, logger, UploadLedger::Dependencies{&loop, {}, {}});
            loop.run([&] { return ledger->load(); }, std::chrono::minutes(10));
            const std::size_t size = loop.run([&] { return ledger->size(); });
            const long probe = lines / 2;
            const UploadLedgerEntry expected = entryOf(probe);
            const auto byFile = loop.run([&] {
                return ledger->findByFile(scope, {expected.path, expected.size, expected.mtimeMs});
            });
            const auto byIdentity =
                loop.run([&] { return ledger->findByIdentity(scope, expected.name, *expected.capturedAt); });
            return size == std::size_t(lines) && byFile == expected && byIdentity == expected ? 0 : 1;
        });
        if (ledger.status != 0) {
            std::fprintf(stderr, "the ledger read did not answer its lookups (status %d)\n", ledger.status);
            return 1;
        }
        const Measured wc = inChild([&] {
            // Its count is no figure of the benchmark.
            std::freopen("/dev/null", "w", stdout);
            ::execlp("wc", "wc", "-l", path.c_str(), static_cast<char*>(nullptr));
            return 127;
        });
        std::printf("run %d: UploadLedger.load() %.3f s, %.3f s CPU, %.1f MB; wc -l %.3f s, %.3f s CPU\n",
                    run + 1, ledger.seconds, ledger.cpuSeconds, ledger.peakMB, wc.seconds, wc.cpuSeconds);
        ledgerRuns.push_back(ledger);
        wcRuns.push_back(wc);
    }
    std::printf("machine load (1 min) after: %s\n", loadNow().c_str());
    const auto row = [](const char* name, std::vector<Measured> runs) {
        const auto least = [&](auto field) {
            double value = runs.front().*field;
            for (const Measured& run : runs) {
                value = std::min(value, run.*field);
            }
            return value;
        };
        const auto median = [&](auto field) {
            std::vector<double> values;
            for (const Measured& run : runs) {
                values.push_back(run.*field);
            }
            std::sort(values.begin(), values.end());
            const std::size_t middle = values.size() / 2;
            return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
        };
        std::printf("%-22s %9.3f %9.3f %9.3f %9.3f %9.1f %9.1f\n", name, least(&Measured::seconds),
                    median(&Measured::seconds), least(&Measured::cpuSeconds), median(&Measured::cpuSeconds),
                    least(&Measured::peakMB), median(&Measured::peakMB));
    };
    std::printf("%-22s %19s %19s %19s\n", "", "seconds", "CPU seconds", "peak RSS (MB)");
    std::printf("%-22s %9s %9s %9s %9s %9s %9s\n", "", "least", "median", "least", "median", "least",
                "median");
    row("UploadLedger.load()", ledgerRuns);
    row("wc -l", wcRuns);
    return 0;
}
