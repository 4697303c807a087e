#include "testing/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::testing {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

int connectToLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    // When socket() itself failed, the connect is skipped and its -1 is returned below.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

LoopbackSocket::LoopbackSocket() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose; getsockname then tells which port it took.
    sockaddr_in address = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close();
        throw std::runtime_error("cannot bind a loopback socket");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket() {
    close();
}

void LoopbackSocket::close() {
    if (fd >= 0) {
        ::close(fd);
    }
    // Keeps a second call, such as the destructor's, from closing a descriptor number that has
    // since been given to something else.
    fd = -1;
}

SilentListener::SilentListener() {
    if (::listen(listener.fd, 0) != 0) {
        throw std::runtime_error("listen failed");
    }
    filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(listener.port);
    if (::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(filler);
        throw std::runtime_error("the filling connect failed");
    }
    // The filler counts once the listener holds it ready to accept.
    pollfd ready{listener.fd, POLLIN, 0};
    // A throwing constructor runs no destructor of its own, so the filler is closed by hand; the
    // listener member closes itself.
    if (::poll(&ready, 1, 10000) != 1) {
        ::close(filler);
        throw std::runtime_error("the filling connection never queued");
    }
}

SilentListener::~SilentListener() {
    ::close(filler);
}

} // namespace korvane::testing
