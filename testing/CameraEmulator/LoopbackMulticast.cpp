/*
 * Opens a UDP socket in a multicast group on the loopback and runs one thread that hands its
 * datagrams to a receiver. The constructor makes the socket and a wake pipe, and start() launches
 * the thread, which waits on both. The destructor writes to the pipe and joins the thread before
 * the descriptors close. The count of answers has its own mutex, so the receiving thread can raise
 * it while a test waits.
 */
#include "testing/CameraEmulator/LoopbackMulticast.h"

#include "testing/NetworkNamespace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace korvane::testing {

LoopbackMulticast::LoopbackMulticast(std::string who, std::string_view group, std::uint16_t port)
    : who_(std::move(who)) {
    if (!NetworkNamespace::callerIsInside()) {
        throw std::runtime_error(who_ +
                                 ": start it inside a test's NetworkNamespace, never in this computer's "
                                 "own network");
    }
    group_.sin_family = AF_INET;
    group_.sin_port = htons(port);
    const std::string address(group);
    ::inet_pton(AF_INET, address.c_str(), &group_.sin_addr);
    // From here on a throw leaks nothing: descriptors_ is already constructed, so its destructor
    // closes whatever was opened.
    if (::pipe2(descriptors_.wake, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    descriptors_.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptors_.socket < 0) {
        fail("socket");
    }
    const int on = 1;
    ::setsockopt(descriptors_.socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(descriptors_.socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        fail("bind to port " + std::to_string(port));
    }
    ip_mreqn membership{};
    membership.imr_multiaddr = group_.sin_addr;
    // Naming the interface keeps the kernel from choosing one by its routes.
    membership.imr_ifindex = static_cast<int>(::if_nametoindex("lo"));
    if (::setsockopt(descriptors_.socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) !=
        0) {
        fail("join " + address + " on the loopback");
    }
}

LoopbackMulticast::Descriptors::~Descriptors() {
    // A descriptor that was never opened is still -1 and is skipped.
    for (const int descriptor : {socket, wake[0], wake[1]}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

LoopbackMulticast::~LoopbackMulticast() {
    // Without start() there is no thread to wake or join.
    if (thread_.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const auto written = ::write(descriptors_.wake[1], &stop, 1);
        thread_.join();
    }
}

void LoopbackMulticast::fail(const std::string& what) const {
    throw std::runtime_error(who_ + ": " + what + ": " + std::strerror(errno));
}

void LoopbackMulticast::start(Receiver receiver) {
    // Stored before the thread exists, so the thread can read it without a lock.
    receiver_ = std::move(receiver);
    thread_ = std::thread([this] { receive(); });
}

void LoopbackMulticast::receive() {
    // Larger than the 65,507 bytes an IPv4 UDP datagram can carry, so none is cut short.
    std::vector<char> buffer(65536);
    for (;;) {
        pollfd watched[2] = {{descriptors_.socket, POLLIN, 0}, {descriptors_.wake[0], POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at before the socket, so a stop is obeyed even when datagrams are waiting.
        if (watched[1].revents != 0) {
            return;
        }
        // Takes everything queued before polling again; MSG_DONTWAIT turns an empty queue into an
        // error that ends the loop instead of blocking.
        for (;;) {
            sockaddr_in sender{};
            socklen_t senderSize = sizeof sender;
            const ssize_t size = ::recvfrom(descriptors_.socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &senderSize);
            if (size < 0) {
                break;
            }
            // The view points into the buffer that the next datagram overwrites, so a receiver
            // must copy what it keeps.
            receiver_(std::string_view(buffer.data(), static_cast<std::size_t>(size)), sender);
        }
    }
}

void LoopbackMulticast::sendToGroup(std::string_view message) const {
    sendTo(message, group_);
}

void LoopbackMulticast::sendTo(std::string_view message, const sockaddr_in& peer) const {
    ::sendto(descriptors_.socket, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
             sizeof peer);
}

void LoopbackMulticast::noteAnswered() {
    std::lock_guard lock(mutex_);
    ++answered_;
    changed_.notify_all();
}

std::size_t LoopbackMulticast::answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

bool LoopbackMulticast::waitForAnswered(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Strictly more than `count`: a test reads answered() first, say 2, then acts and waits with
    // 2, and the third answer ends the wait even if it came before the call.
    return changed_.wait_for(lock, timeout, [&] { return answered_ > count; });
}

} // namespace korvane::testing
