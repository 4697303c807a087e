#pragma once

#include <cstdint>

namespace korvane::testing {

// A TCP socket bound to 127.0.0.1 on a port of the system's choosing and not listening: a connect
// to it is refused, and no other process can take the port while it is open. Closed with the object.
struct LoopbackSocket {
    int fd = -1;
    std::uint16_t port = 0;

    LoopbackSocket();
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    void close();
};

// A listener whose queue of accepted connections is full: with a backlog of 0 one connection
// fills it, and the kernel then drops every further SYN, so a connect meets silence.
struct SilentListener {
    LoopbackSocket listener;
    int filler = -1;

    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
};

// A plain TCP connection to a port on 127.0.0.1: its descriptor, which the caller closes, or -1 when
// it was refused.
int connectToLoopback(std::uint16_t port);

} // namespace korvane::testing
