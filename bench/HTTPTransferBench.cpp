// Download and upload of a 1 GiB body over loopback, through platform/Networking and through the
// curl command-line tool, side by side against the bench's own bulk server; and the same download
// from PacedFileServer, a plain C server of no code of ours that sends a file with blocking
// sendfile calls, so that its bytes come at the socket's pace rather than as fast as a thread of
// ours can write them. Each pair times both sides one after the other, the order alternating from
// pair to pair; the table gives each side's best and median and the throughput ratio of the pairs.
//
//   HTTPTransferBench [pairs] [only]   (7 pairs when not given, at least 5; `only` runs just the
//                                      comparison of that name: download, paced or upload)
#include "BenchFigures.h"
#include "BulkHTTPServer.h"
#include "Concurrency/TestLoop.h"
#include "Networking/HTTPClient.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::bench::BulkHTTPServer;

namespace {

constexpr std::uint64_t size = 1ull << 30;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
double megabytesPerSecond(double s) {
    return static_cast<double>(size) / 1e6 / s;
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

double timed(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - start);
}

// Runs curl and answers what its --write-out printed (the bytes it moved).
std::uint64_t runCurl(const std::string& arguments, const char* counted) {
    std::string command = "curl --silent --show-error --fail --noproxy '*' -o /dev/null -w '%{" +
                          std::string(counted) + "}' " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        fail("cannot start curl");
    char output[64] = {};
    std::size_t n = std::fread(output, 1, sizeof output - 1, pipe);
    if (::pclose(pipe) != 0)
        fail("curl failed: " + command);
    return std::strtoull(std::string(output, n).c_str(), nullptr, 10);
}

// 1 GiB of real bytes (not a sparse file), read through once so that neither side pays for
// bringing it into the page cache.
std::filesystem::path makeUploadFile() {
    auto path =
        std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()) + ".bin");
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot create " + path.string());
    std::string block(8 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 13 + i / 4099);
    for (std::uint64_t written = 0; written < size; written += block.size())
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            fail("cannot write " + path.string());
    for (std::uint64_t read = 0; read < size; read += block.size())
        if (::pread(fd, block.data(), block.size(), static_cast<off_t>(read)) !=
            static_cast<ssize_t>(block.size()))
            fail("cannot read " + path.string());
    ::close(fd);
    return path;
}

// The plain C source as a process of its own, serving `file` until it is dropped.
class PacedSource {
public:
    explicit PacedSource(const std::filesystem::path& file)
        : output_(file.string() + ".server")
        , process_({KORVANE_PACED_SERVER, file.string()}, output_.string()) {
        // It prints its port once it listens.
        std::string line;
        if (!korvane::testing::waitUntil(
                [&] {
                    line = korvane::testing::readText(output_.string());
                    return line.find('\n') != std::string::npos || process_.exited();
                },
                std::chrono::seconds(10)))
            fail("PacedFileServer did not start");
        port_ = std::atoi(line.c_str());
        if (port_ <= 0)
            fail("PacedFileServer did not start: " + line);
    }
    ~PacedSource() {
        process_.stop();
        std::filesystem::remove(output_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file"; }

private:
    std::filesystem::path output_;
    korvane::testing::ChildProcess process_;
    int port_ = 0;
};

// Reads the answer to a GET of `url` through platform/Networking chunk by chunk, as a streaming
// reader does, and fails unless the whole gigabyte came.
void downloadThroughNetworking(TestLoop& loop, HTTPClient& client, const std::string& url) {
    std::uint64_t received = loop.run(
        [&]() -> Async<std::uint64_t> {
            HTTPRequest request;
            request.url = url;
            HTTPResponse response = co_await client.send(std::move(request));
            std::uint64_t n = 0;
            for (;;) {
                std::optional<std::string> chunk = co_await response.nextChunk();
                if (!chunk)
                    break;
                n += chunk->size();
            }
            co_return n;
        },
        std::chrono::minutes(10));
    if (received != size)
        fail("platform/Networking received " + std::to_string(received) + " bytes from " + url);
}

struct Side {
    std::vector<double> times;
    double best() const { return bench::minimumOf(times); }
    double median() const { return bench::medianOf(times); }
};

struct Comparison {
    const char* name;
    std::function<void()> ours;
    std::function<void()> curl;
    Side oursSide, curlSide;
    std::vector<double> ratios; // per pair: curl time / our time, above 1 when we are faster

    void runPair(bool curlFirst) {
        double o = 0, c = 0;
        if (curlFirst) {
            c = timed(curl);
            o = timed(ours);
        } else {
            o = timed(ours);
            c = timed(curl);
        }
        oursSide.times.push_back(o);
        curlSide.times.push_back(c);
        ratios.push_back(c / o);
    }

    void report() const {
        std::printf("%-9s %9.0f %9.0f   %9.0f %9.0f   %6.2f %6.2f\n", name,
                    megabytesPerSecond(oursSide.best()), megabytesPerSecond(oursSide.median()),
                    megabytesPerSecond(curlSide.best()), megabytesPerSecond(curlSide.median()),
                    bench::minimumOf(ratios), bench::medianOf(ratios));
    }
};

} // namespace

int main(int argc, char** argv) {
    // Options meant for the Google Benchmark programs beside it (scripts/bench passes its
    // arguments to every program) are not this one's.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            arguments.emplace_back(argv[i]);
    int pairs = arguments.size() > 0 ? std::atoi(arguments[0].c_str()) : 7;
    if (pairs < 5)
        fail("at least 5 pairs");
    std::string only = arguments.size() > 1 ? arguments[1] : "";
    if (!only.empty() && only != "download" && only != "paced" && only != "upload")
        fail("no comparison named " + only);
    auto runs = [&](const char* name) { return only.empty() || only == name; };

    BulkHTTPServer server(size);
    std::filesystem::path file = makeUploadFile();
    PacedSource source(file);
    TestLoop loop;
    HTTPClient client;

    Comparison download{"download",
                        [&] { downloadThroughNetworking(loop, client, server.url("/download")); },
                        [&] {
                            if (runCurl(server.url("/download"), "size_download") != size)
                                fail("curl did not receive the whole download");
                        },
                        {},
                        {},
                        {}};
    Comparison paced{"paced",
                     [&] { downloadThroughNetworking(loop, client, source.url()); },
                     [&] {
                         if (runCurl(source.url(), "size_download") != size)
                             fail("curl did not receive the whole download from PacedFileServer");
                     },
                     {},
                     {},
                     {}};
    Comparison upload{
        "upload",
        [&] {
            HTTPRequest request;
            request.method = "POST";
            request.url = server.url("/upload");
            request.body = file;
            HTTPData answer = loop.run([&]() -> Async<HTTPData> { co_return co_await client.data(request); },
                                       std::chrono::minutes(10));
            if (answer.head.status != 200)
                fail("platform/Networking upload answered " + std::to_string(answer.head.status));
        },
        [&] {
            std::string arguments = "-H 'Expect:' -H 'Content-Type: application/octet-stream' -X POST -T '" +
                                    file.string() + "' " + server.url("/upload");
            if (runCurl(arguments, "size_upload") != size)
                fail("curl did not send the whole upload");
        },
        {},
        {},
        {}};

    for (int pair = 0; pair < pairs; ++pair) {
        if (runs("download"))
            download.runPair(pair % 2 == 1);
        if (runs("paced"))
            paced.runPair(pair % 2 == 1);
        if (runs("upload"))
            upload.runPair(pair % 2 == 1);
    }
    std::filesystem::remove(file);

    auto uploads = server.uploads();
    if (uploads.size() != (runs("upload") ? 2 * static_cast<std::size_t>(pairs) : 0) ||
        std::any_of(uploads.begin(), uploads.end(), [](std::uint64_t n) { return n != size; }))
        fail("the server did not receive every upload whole");

    std::printf(
        "1 GiB over loopback, %d pairs, order alternated; MB/s, and ours : curl as throughput ratio\n",
        pairs);
    std::printf("%-9s %19s   %19s   %13s\n", "", "platform/Networking", "curl", "ours : curl");
    std::printf("%-9s %9s %9s   %9s %9s   %6s %6s\n", "", "best", "median", "best", "median", "min",
                "median");
    for (const Comparison* comparison : {&download, &paced, &upload})
        if (!comparison->ratios.empty())
            comparison->report();
    return 0;
}
