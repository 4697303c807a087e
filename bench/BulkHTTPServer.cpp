/*
 * Serves bulk downloads and swallows bulk uploads over plain HTTP/1.1 on loopback, with blocking
 * sockets. One thread polls the listener and a wake pipe and gives each accepted connection a
 * thread, which reads a head, drains the body and answers, over and over until the peer closes or
 * a call fails. The mutex guards what these threads share: the descriptors, the thread list, the
 * upload sizes and the processor clocks. Shutdown goes in a fixed order: stop the acceptor, shut
 * the sockets down to wake blocked threads, join them, and only then close the descriptors.
 */
#include "BulkHTTPServer.h"

#include "Text/ASCIICase.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::bench {

namespace {

// The size of the download pattern and of each connection's scratch buffer, and so the most that
// one send or recv is asked to move.
constexpr std::size_t bufferSize = 1 << 20;

// Built once, on the first call, and only read afterwards, so all connection threads can send from
// it without a lock. The i / 251 term shifts the sequence as it goes: byte 0 is 0, while byte 256
// is 1793 cut to 8 bits, which is 1.
const std::string& pattern() {
    static const std::string bytes = [] {
        std::string b(bufferSize, '\0');
        for (std::size_t i = 0; i < b.size(); ++i) {
            b[i] = static_cast<char>(i * 7 + i / 251);
        }
        return b;
    }();
    return bytes;
}

// send may take only part of the data, so the loop moves on by what was taken until nothing is
// left. MSG_NOSIGNAL makes a peer that has gone away an error return here instead of a SIGPIPE
// that would end the process.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

double secondsOf(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool sendAll(int fd, std::string_view text) {
    return sendAll(fd, text.data(), text.size());
}

struct RequestHead {
    std::string method;
    std::string path;
    std::uint64_t contentLength = 0;
    bool expectsContinue = false;
};

// Takes the head without its closing blank line, so the last field has no line end after it and
// the search for one ends the loop. For "GET /download HTTP/1.1" the spaces are at 3 and 13,
// giving a path of 9 characters from index 4. A request line with fewer than two spaces yields
// nothing.
std::optional<RequestHead> parseHead(std::string_view head) {
    RequestHead request;
    auto lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    auto firstSpace = line.find(' ');
    auto secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) {
        return std::nullopt;
    }
    request.method = std::string(line.substr(0, firstSpace));
    request.path = std::string(line.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    while (lineEnd != std::string_view::npos) {
        auto start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // On the last field lineEnd is npos, and substr cuts the huge length down to the rest of
        // the head.
        std::string_view field = head.substr(start, lineEnd - start);
        auto colon = field.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string name(field.substr(0, colon));
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        if (korvane::Text::asciiCaseInsensitiveEqual(name, "Content-Length")) {
            // A value that is no number, or too large for 64 bits, leaves the length at 0, as if
            // there were no body.
            std::from_chars(value.data(), value.data() + value.size(), request.contentLength);
        } else if (korvane::Text::asciiCaseInsensitiveEqual(name, "Expect")) {
            request.expectsContinue = value.find("100") != std::string_view::npos;
        }
    }
    return request;
}

} // namespace

BulkHTTPServer::BulkHTTPServer(std::uint64_t downloadSize)
    : downloadSize_(downloadSize) {
    // Builds the pattern now, so that the first download does not pay for it.
    pattern();
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still 0, so bind has the kernel pick a free one, and getsockname
    // writes it back for url() to use.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("the bench server cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listener and the wake pipe at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

BulkHTTPServer::~BulkHTTPServer() {
    stopping_ = true;
    char byte = 0;
    [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
    // Once the acceptor has ended, no descriptor or thread can be added, so the lists below are
    // final.
    acceptor_.join();
    {
        // Held only for the shutdowns. Each connection thread takes this mutex to record its
        // processor time before it ends, so joining under it would deadlock.
        std::lock_guard lock(mutex_);
        for (int fd : descriptors_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    for (auto& thread : connections_) {
        thread.join();
    }
    // Closed after the joins, so that no thread is left using a descriptor number the system may
    // hand out again.
    for (int fd : descriptors_) {
        ::close(fd);
    }
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string BulkHTTPServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::uint64_t> BulkHTTPServer::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

void BulkHTTPServer::acceptLoop() {
    for (;;) {
        // The pipe lets the destructor end a wait that has no timeout. An interrupted poll leaves
        // revents at 0 and simply goes round again.
        pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (stopping_ || (waits[1].revents & POLLIN)) {
            return;
        }
        if (!(waits[0].revents & POLLIN)) {
            continue;
        }
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Held until the thread is in the list; the new thread waits for it before adding its
        // clock.
        std::lock_guard lock(mutex_);
        descriptors_.push_back(fd);
        connections_.emplace_back([this, fd] {
            // This clock's id can be read from other threads, which is how processorSeconds() sees
            // a connection still being served.
            clockid_t clock{};
            ::pthread_getcpuclockid(::pthread_self(), &clock);
            {
                std::lock_guard lock(mutex_);
                clocks_.push_back(clock);
            }
            serve(fd);
            // Counted before the thread ends: its clock goes with it.
            std::lock_guard lock(mutex_);
            // Removing the clock and adding its total happen under one lock, so a reader counts
            // this thread exactly once.
            std::erase(clocks_, clock);
            endedSeconds_ += secondsOf(CLOCK_THREAD_CPUTIME_ID);
        });
    }
}

// Adds the ended threads' total to the live clocks: 1.5 s ended with 0.2 s and 0.3 s still running
// gives 2.0 s.
double BulkHTTPServer::processorSeconds() const {
    std::lock_guard lock(mutex_);
    double seconds = endedSeconds_;
    for (clockid_t clock : clocks_) {
        seconds += secondsOf(clock);
    }
    return seconds;
}

void BulkHTTPServer::serve(int fd) {
    std::string scratch(bufferSize, '\0');
    std::string pending; // bytes read past the last request head
    for (;;) {
        std::size_t headEnd;
        // One recv may bring part of a head, or a head with some of what follows it, so bytes
        // gather in `pending` until the blank line shows up.
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, scratch.data(), scratch.size(), 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            pending.append(scratch.data(), static_cast<std::size_t>(n));
        }
        std::optional<RequestHead> request = parseHead(std::string_view(pending).substr(0, headEnd));
        pending.erase(0, headEnd + 4);
        if (!request) {
            return;
        }
        // Has to go out before the body is read, since a client that asked for it may hold the
        // body back until it comes.
        if (request->expectsContinue && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
            return;
        }

        // The body, whatever the route: counted and dropped.
        std::uint64_t received = std::min<std::uint64_t>(pending.size(), request->contentLength);
        // Takes only this request's bytes. With 300 pending of a 1000-byte body, 700 are left to
        // receive; bytes beyond the body stay for the next head.
        pending.erase(0, static_cast<std::size_t>(received));
        while (received < request->contentLength) {
            // Capped at what the body still lacks, so the recv cannot swallow the start of the
            // next request.
            std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(scratch.size(), request->contentLength - received));
            ssize_t n = ::recv(fd, scratch.data(), want, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            received += static_cast<std::uint64_t>(n);
        }

        if (request->path == "/download" && request->method == "GET") {
            std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                std::to_string(downloadSize_) + "\r\n\r\n";
            if (!sendAll(fd, head)) {
                return;
            }
            // Each piece starts again at the pattern's first byte: 2.5 MiB goes out as 1, 1 and
            // 0.5 MiB.
            for (std::uint64_t sent = 0; sent < downloadSize_;) {
                std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, downloadSize_ - sent));
                if (!sendAll(fd, pattern().data(), n)) {
                    return;
                }
                sent += n;
            }
        } else if (request->path == "/upload" && (request->method == "POST" || request->method == "PUT")) {
            {
                // Recorded before the answer is sent, so a client that has its 200 finds the
                // upload in uploads().
                std::lock_guard lock(mutex_);
                uploads_.push_back(received);
            }
            if (!sendAll(
                    fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}")) {
                return;
            }
        } else if (!sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")) {
            return;
        }
    }
}

} // namespace korvane::bench
