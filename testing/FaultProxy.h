#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane::testing {

// What the proxy does with one accepted connection.
struct ProxyFault {
    enum class Kind {
        passThrough,       // forward both ways until either side closes
        closeBeforeBanner, // close at once, before the server has said anything
        dropAfter,         // forward, and cut both sides once `bytes` have gone from client to server
        stall,             // keep the connection open and forward nothing
        darkAfter,         // forward until `bytes` have gone from client to server, then forward
                           // nothing either way and keep both sides open: a link gone dark
        passThroughTo,     // forward both ways, to another server on 127.0.0.1 at `port`
    };
    Kind kind = Kind::passThrough;
    std::uint64_t bytes = 0;
    int port = 0;

    static ProxyFault passThrough() { return {}; }
    static ProxyFault closeBeforeBanner() { return {Kind::closeBeforeBanner, 0}; }
    static ProxyFault dropAfter(std::uint64_t bytes) { return {Kind::dropAfter, bytes}; }
    static ProxyFault stall() { return {Kind::stall, 0}; }
    static ProxyFault darkAfter(std::uint64_t bytes) { return {Kind::darkAfter, bytes}; }
    static ProxyFault passThroughTo(int port) { return {Kind::passThroughTo, 0, port}; }
};

// A TCP proxy on a loopback address (127.0.0.1 or ::1) in front of a server on 127.0.0.1, with its
// own thread, that misbehaves as planned: the n-th accepted connection gets the n-th fault of the
// plan, later ones pass through.
class FaultProxy {
public:
    // Listens on `listenPort`, or on a free port when it is 0; throws when that port is taken.
    FaultProxy(std::string listenAddress, int upstreamPort, std::vector<ProxyFault> plan, int listenPort = 0);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    const std::string& address() const;
    int port() const;
    // Connections accepted so far.
    int connections() const;
    // Bytes forwarded from clients to the server so far, over all connections.
    std::uint64_t bytesToServer() const;
    // Bytes forwarded from the server to clients so far, over all connections.
    std::uint64_t bytesToClients() const;
    // From now on, everything the clients send reaches the server at most this many bytes a second,
    // over all connections together, as one home connection's upstream carries it; 0: as fast as
    // loopback goes.
    void limitUpstream(std::uint64_t bytesPerSecond);
    // From now on, once `bytes` more have gone from clients to the server, over all connections
    // together, nothing more does: the connections stay open and the server's answers still come
    // down, as an upload stuck on a failing link, until `close`.
    void holdUpstreamAfter(std::uint64_t bytes);
    // Whether a hold asked for has been reached.
    bool upstreamHeld() const;
    // Connections that went dark as planned so far.
    int darkConnections() const;
    // Waits (bounded) until this many connections have been accepted.
    bool waitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // A cable pulled: cuts every connection and stops taking new ones. `refuse` closes the port,
    // so that connecting fails at once; `silence` leaves it listening without taking anything
    // from it, as a link that went dark: connecting succeeds and then nothing is ever heard.
    // Returns once done.
    enum class Closing { refuse, silence };
    void close(Closing how = Closing::refuse);
    // The cable back: listens again on the same port. Returns once connections are taken.
    void reopen();
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvane::testing
