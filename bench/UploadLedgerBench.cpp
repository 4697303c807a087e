// The upload ledger's start-up read of a large ledger, by a new UploadLedger in a process of its
// own, side by side with `wc -l` reading the same file: a file of entry lines (a large library sent
// over years: every photo with its path, name and capture time) and, at a gigabyte, two files a
// ledger must survive without holding them: a sparse file of zeros and a file of spaces, neither
// with a line feed. Prints the wall time, CPU time and peak resident memory of both, least and
// median of several runs, with the machine's load, and checks that lookups still answer. The file
// of entry lines is read twice: each photo once, and each photo as a transfer line confirmed by a
// later line, whose reading replaces the entry the earlier line made.
//
// Arguments: [lines] [runs] [bytes]; entry lines up to 1 GB (0: by bytes), 5 runs, 1 GB files.
#include "BenchFigures.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Each run reads the file in a child of its own, the ledger and `wc -l` in turn: the machine may
// be busy, so every figure is taken several times and shown as its least and its median.
bool measure(const char* title, const std::string& path, int runs, const std::function<bool(long)>& check) {
    std::printf("\n%s: %.1f MB\n", title, double(std::ifstream(path, std::ios::ate).tellg()) / 1e6);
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
            if (!check(long(size))) {
                return 1;
            }
            if (size == 0) {
                return 0;
            }
            const UploadLedgerEntry expected = entryOf(long(size) / 2);
            const auto byFile = loop.run([&] {
                return ledger->findByFile(scope, {expected.path, expected.size, expected.mtimeMs});
            });
            const auto byIdentity =
                loop.run([&] { return ledger->findByIdentity(scope, expected.name, *expected.capturedAt); });
            return byFile == expected && byIdentity == expected ? 0 : 1;
        });
        if (ledger.status != 0) {
            std::fprintf(stderr, "the ledger read did not answer its lookups (status %d)\n", ledger.status);
            return false;
        }
        const Measured wc = inChild([&] {
            // Its count is no figure of the benchmark.
            std::freopen("/dev/null", "w", stdout);
            ::execlp("wc", "wc", "-l", path.c_str(), static_cast<char*>(nullptr));
            return 127;
        });
        std::printf(
            "run %d: UploadLedger.load() %.3f s, %.3f s CPU, %.1f MB; wc -l %.3f s, %.3f s CPU, %.1f MB\n",
            run + 1, ledger.seconds, ledger.cpuSeconds, ledger.peakMB, wc.seconds, wc.cpuSeconds, wc.peakMB);
        ledgerRuns.push_back(ledger);
        wcRuns.push_back(wc);
    }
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
    return true;
}

} // namespace

int main(int argc, char** argv) {
    long lines = argc > 1 ? std::atol(argv[1]) : 0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const long bytes = argc > 3 ? std::atol(argv[3]) : 1'000'000'000;
    korvane::testing::TemporaryDirectory folder;
    const std::string path = folder / "upload-ledger.jsonl";
    std::printf("machine load (1, 5, 15 min) before: %s\n", bench::loadAverages().c_str());
    // Entry lines, each photo once, or as the application records them: a batch's transfers,
    // then the service's confirmation of each, which replaces its transfer line.
    const auto writeEntries = [&](bool confirmedLater) {
        std::ofstream out(path, std::ios::binary);
        out << UploadLedgerLine::headerLine("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f");
        const long batch = confirmedLater ? 500 : 1;
        long written = 0;
        while (lines > 0 ? written < lines : long(out.tellp()) < bytes) {
            const long end = lines > 0 ? std::min(lines, written + batch) : written + batch;
            for (long i = written; confirmedLater && i < end; ++i) {
                UploadLedgerEntry transferred = entryOf(i);
                transferred.imageId.reset();
                transferred.ack = UploadAcknowledgement::transfer;
                out << UploadLedgerLine::entryLine(transferred);
            }
            for (long i = written; i < end; ++i) {
                out << UploadLedgerLine::entryLine(entryOf(i));
            }
            written = end;
        }
        return written;
    };
    const long asked = lines;
    lines = writeEntries(false);
    char title[128];
    std::snprintf(title, sizeof title, "ledger of %ld entry lines", lines);
    const bool entries = measure(title, path, runs, [&](long size) { return size == lines; });
    std::filesystem::remove(path);
    if (!entries) {
        return 1;
    }
    lines = asked > 0 ? asked / 2 : 0;
    lines = writeEntries(true);
    std::snprintf(title, sizeof title, "ledger of %ld photos, each a transfer line and then a confirmation",
                  lines);
    const bool confirmed = measure(title, path, runs, [&](long size) { return size == lines; });
    std::filesystem::remove(path);
    if (!confirmed) {
        return 1;
    }
    // A gigabyte of zeros as a hole, no disk taken; then a gigabyte of spaces, written out.
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, off_t(bytes)) != 0) {
            std::fprintf(stderr, "could not make the sparse file\n");
            return 1;
        }
        ::close(fd);
    }
    const bool sparse =
        measure("sparse file of zeros, no line feed", path, runs, [](long size) { return size == 0; });
    std::filesystem::remove(path);
    if (!sparse) {
        return 1;
    }
    {
        std::ofstream out(path, std::ios::binary);
        const std::string spaces(1 << 20, ' ');
        for (long written = 0; written < bytes; written += long(spaces.size())) {
            out.write(spaces.data(), std::streamsize(std::min<long>(long(spaces.size()), bytes - written)));
        }
    }
    const bool blank =
        measure("file of spaces, no line feed", path, runs, [](long size) { return size == 0; });
    std::filesystem::remove(path);
    std::printf("\nmachine load (1, 5, 15 min) after: %s\n", bench::loadAverages().c_str());
    return blank ? 0 : 1;
}
