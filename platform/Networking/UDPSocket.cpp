/*
 * Wraps an Asio IPv4 socket so that sends and receives can be awaited, with system errors turned
 * into UDPSocketError. The constructor opens and binds synchronously on the calling thread, while
 * closing is posted to the I/O thread. The socket sits in a shared state object, and each pending
 * operation holds its own reference, so destroying the wrapper never frees a socket that is still
 * in use.
 */
#include "Networking/UDPSocket.h"

#include "Concurrency/AsioTask.h"
#include "Concurrency/IoThread.h"

#include <array>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

namespace korvane {

namespace asio = boost::asio;
using asio::ip::udp;

struct UDPSocket::Impl {
    explicit Impl(IoThread& thread)
        : socket(thread.context()) {}
    udp::socket socket;
};

namespace {

asio::ip::address_v4 parsedAddress(const std::string& text) {
    boost::system::error_code error;
    const auto address = asio::ip::make_address_v4(text, error);
    if (error) {
        throw UDPSocketError("Not an IPv4 address: \"" + text + "\"");
    }
    return address;
}

UDPEndpoint endpointOf(const udp::endpoint& endpoint) {
    return {endpoint.address().to_string(), endpoint.port()};
}

[[noreturn]] void fail(const std::string& what, const boost::system::error_code& error) {
    throw UDPSocketError(what + ": " + error.message());
}

} // namespace

UDPSocket::UDPSocket(UDPEndpoint local)
    : UDPSocket(std::move(local), IoThread::shared()) {}

UDPSocket::UDPSocket(UDPEndpoint local, IoThread& io)
    : impl_(std::make_shared<Impl>(io)) {
    const udp::endpoint endpoint(parsedAddress(local.address), local.port);
    boost::system::error_code error;
    impl_->socket.open(udp::v4(), error);
    if (error) {
        fail("Cannot open a UDP socket", error);
    }
    // Has to come before the bind, which is when the system checks whether the address is already
    // taken.
    impl_->socket.set_option(asio::socket_base::reuse_address(true), error);
    if (error) {
        fail("Cannot reuse the UDP address", error);
    }
    impl_->socket.bind(endpoint, error);
    if (error) {
        fail("Cannot bind the UDP socket to " + local.address + ":" + std::to_string(local.port), error);
    }
}

UDPSocket::~UDPSocket() {
    close();
}

UDPEndpoint UDPSocket::localEndpoint() const {
    boost::system::error_code error;
    // After binding to port 0 this is where the port the system picked can be read.
    const auto endpoint = impl_->socket.local_endpoint(error);
    if (error) {
        fail("The UDP socket has no address", error);
    }
    return endpointOf(endpoint);
}

void UDPSocket::joinGroup(const std::string& group, const std::string& interfaceAddress) {
    const auto groupAddress = parsedAddress(group);
    const auto interface = parsedAddress(interfaceAddress);
    // Before the first send or receive, so no operation of the I/O thread touches it meanwhile.
    boost::system::error_code error;
    impl_->socket.set_option(asio::ip::multicast::join_group(groupAddress, interface), error);
    if (error) {
        fail("Cannot join the multicast group " + group, error);
    }
}

Async<std::size_t> UDPSocket::send(std::string datagram, UDPEndpoint to) {
    const udp::endpoint destination(parsedAddress(to.address), to.port);
    auto impl = impl_; // kept until the send has ended, whoever lets go of the socket meanwhile
    try {
        // The buffer only points at `datagram`, which was taken by value and so lives in the
        // coroutine until the send ends. Exceptions other than AsioError pass through
        // untranslated.
        co_return co_await impl->socket.async_send_to(asio::buffer(datagram), destination, useTask);
    } catch (const AsioError& error) {
        fail("Cannot send to " + to.address + ":" + std::to_string(to.port), error.code());
    }
}

Async<UDPDatagram> UDPSocket::receive() {
    auto impl = impl_;
    // Larger than any IPv4 UDP payload (65,507 bytes), so no datagram is cut short. It is
    // allocated separately to keep 64 KiB out of the coroutine's frame.
    auto buffer = std::make_unique<std::array<char, 65536>>();
    udp::endpoint sender;
    std::size_t size = 0;
    try {
        size = co_await impl->socket.async_receive_from(asio::buffer(*buffer), sender, useTask);
    } catch (const AsioError& error) {
        fail("Cannot receive a datagram", error.code());
    }
    // Copies just the bytes received. A size of 0 is a valid empty datagram, not an end of input.
    co_return UDPDatagram{std::string(buffer->data(), size), endpointOf(sender)};
}

// Returns before the socket is closed. The posted handler owns a reference to the state, which
// lets the destructor call this too, and an error from a repeated close is ignored.
void UDPSocket::close() {
    // On the I/O thread, where the socket's operations run.
    asio::post(impl_->socket.get_executor(), [impl = impl_] {
        boost::system::error_code ignored;
        impl->socket.close(ignored);
    });
}

} // namespace korvane
