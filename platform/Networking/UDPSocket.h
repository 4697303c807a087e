#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

class IoThread;

// An IPv4 address (dotted text) and a port.
struct UDPEndpoint {
    std::string address;
    std::uint16_t port = 0;

    bool operator==(const UDPEndpoint&) const = default;
};

// One datagram as it arrived, with the address that sent it.
struct UDPDatagram {
    std::string bytes;
    UDPEndpoint sender;
};

// A socket operation failed: an address that does not parse, a bind, a join, a send or a receive
// the system refused.
class UDPSocketError : public Error {
public:
    using Error::Error;
};

// An IPv4 UDP socket whose sends and receives are awaited, driven by an IoThread. The socket is
// opened on the calling thread (so it lives in that thread's network namespace); sends and
// receives may be awaited from any task, and cancelling the task ends its operation with
// CancellationError. Closing it (or letting go of it) ends the receives still waiting.
class UDPSocket {
public:
    // Opens the socket with SO_REUSEADDR and binds it to `local` (port 0: the system's choice).
    // Throws UDPSocketError when it cannot be opened or bound.
    explicit UDPSocket(UDPEndpoint local = {"0.0.0.0", 0});
    UDPSocket(UDPEndpoint local, IoThread& io);
    ~UDPSocket();
    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;

    // The address and port the socket is bound to.
    UDPEndpoint localEndpoint() const;

    // Joins the multicast group on the interface with the given address ("0.0.0.0": the system's
    // choice), before the first send or receive. Throws UDPSocketError.
    void joinGroup(const std::string& group, const std::string& interfaceAddress = "0.0.0.0");

    // Sends the datagram; answers the bytes sent. Throws UDPSocketError.
    Async<std::size_t> send(std::string datagram, UDPEndpoint to);
    // The next datagram (at most 65,536 bytes of it) and who sent it. Throws UDPSocketError, also
    // once the socket is closed.
    Async<UDPDatagram> receive();

    // Closes the socket; what waits on it ends. Later operations fail.
    void close();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace korvane
