#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::bench {

// A bulk source and sink on 127.0.0.1 for transfer benchmarks, kept apart from the scripted test
// server so that neither client's numbers are bounded by a server loop they share: every
// connection has a thread of its own that does nothing but move bytes.
//
// GET /download answers `downloadSize` bytes (Content-Length, a repeating pattern written from
// one buffer); POST or PUT /upload reads its Content-Length body into a scratch buffer, counts
// it and answers 200 "{}". Connections are kept alive; anything else is answered 404.
class BulkHTTPServer {
public:
    explicit BulkHTTPServer(std::uint64_t downloadSize);
    ~BulkHTTPServer();
    BulkHTTPServer(const BulkHTTPServer&) = delete;
    BulkHTTPServer& operator=(const BulkHTTPServer&) = delete;

    std::string url(std::string_view path) const;
    // Upload bodies received whole, in bytes, in the order they ended.
    std::vector<std::uint64_t> uploads() const;
    // The processor time its connection threads have spent so far, in seconds: what a client's
    // figure measured in this process leaves out.
    double processorSeconds() const;

private:
    void acceptLoop();
    void serve(int fd);

    std::uint64_t downloadSize_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> descriptors_;
    // The clocks of the connection threads still serving, and what the ended ones spent.
    std::vector<clockid_t> clocks_;
    double endedSeconds_ = 0;
    std::vector<std::uint64_t> uploads_;
};

} // namespace korvane::bench
