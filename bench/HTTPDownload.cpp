// One download through platform/Networking's file download, as a process of its own, the way
// `curl -o` is one: the program's own client and the body written to the file as it comes (a size
// limit and an idle limit set as the program's downloads set them). HTTPTransferBench starts it
// and times it beside curl.
//
//   HTTPDownload URL FILE      (FILE may be /dev/null; prints the bytes written)
#include "Concurrency/TestLoop.h"
#include "Networking/HTTPClient.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>

using namespace korvane;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: HTTPDownload URL FILE\n");
        return 2;
    }
    try {
        TestLoop loop;
        HTTPRequest request;
        request.url = argv[1];
        request.idleTimeout = std::chrono::seconds(60);
        request.maximumFileSize = std::uint64_t(64) << 30;
        // Told on the network thread as the body comes.
        std::atomic<std::uint64_t> written = 0;
        request.downloadProgress = [&](std::uint64_t now, std::optional<std::uint64_t>) { written = now; };
        const HTTPResponseHead head = loop.run(
            [&]() -> Async<HTTPResponseHead> {
                co_return co_await HTTPClient::shared().download(std::move(request), argv[2]);
            },
            std::chrono::hours(1));
        if (!head.isSuccess()) {
            std::fprintf(stderr, "HTTP %d from %s\n", head.status, argv[1]);
            return 1;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(written.load()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
