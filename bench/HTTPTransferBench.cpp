// Download and upload of a 1 GiB body over loopback, through platform/Networking and through the
// curl command-line tool against the same server, side by side. Prints MB/s and the ratio.
#include "Concurrency/TestLoop.h"
#include "Networking/HTTPClient.h"
#include "testing/HTTPTestServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace korvane;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;

namespace {

constexpr std::uint64_t size = 1ull << 30;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
double megabytesPerSecond(double s) { return static_cast<double>(size) / 1e6 / s; }

template <class F>
double timed(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - start);
}

void runCurl(const std::string& arguments) {
    std::string command = "curl --silent --show-error --fail --noproxy '*' " + arguments;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "curl failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void report(const char* what, double ours, double theirs) {
    std::printf("%-9s platform/Networking %8.1f MB/s   curl %8.1f MB/s   ratio %.2f\n", what, megabytesPerSecond(ours),
                megabytesPerSecond(theirs), theirs / ours);
}

} // namespace

int main() {
    HTTPTestServer server({.discardBodyPaths = {"/upload"}});
    server.route("/download", ScriptedResponse{.generatedBodySize = size});
    server.route("/upload", ScriptedResponse::json(200, "{}"));

    // A sparse file: both sides read the same zeros from the page cache.
    auto file = std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()) + ".bin");
    int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return 1;
    ::close(fd);

    TestLoop loop;
    HTTPClient client;

    double oursDown = timed([&] {
        std::uint64_t received = loop.run([&]() -> Async<std::uint64_t> {
            HTTPRequest request;
            request.url = server.url("/download");
            HTTPResponse response = co_await client.send(std::move(request));
            std::uint64_t n = 0;
            for (;;) {
                std::optional<std::string> chunk = co_await response.nextChunk();
                if (!chunk)
                    break;
                n += chunk->size();
            }
            co_return n;
        }, std::chrono::minutes(10));
        if (received != size)
            std::exit(1);
    });
    double curlDown = timed([&] { runCurl("-o /dev/null " + server.url("/download")); });

    double oursUp = timed([&] {
        HTTPRequest request;
        request.method = "POST";
        request.url = server.url("/upload");
        request.body = file;
        loop.run([&]() -> Async<void> { co_await client.data(request); }, std::chrono::minutes(10));
    });
    double curlUp = timed([&] {
        runCurl("-o /dev/null -H 'Expect:' -H 'Content-Type: application/octet-stream' -T " + file.string() +
                " -X POST " + server.url("/upload"));
    });
    std::filesystem::remove(file);

    auto uploads = server.requests("/upload");
    if (uploads.size() != 2 || uploads[0].bodyReceived != size || uploads[1].bodyReceived != size) {
        std::fprintf(stderr, "the server did not receive both uploads whole\n");
        return 1;
    }
    std::printf("1 GiB over loopback (ratio = curl time / our time; above 1 means we are faster)\n");
    report("download", oursDown, curlDown);
    report("upload", oursUp, curlUp);
    return 0;
}
