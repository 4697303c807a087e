/*
 * Keeps a shared flag that tells whether a default route leads out through a usable link. A thread
 * sleeps in `poll` on a netlink socket subscribed to link and route changes; when one comes, it
 * empties that socket, dumps both tables over a second socket and stores the new answer.
 * Destruction wakes the thread through an eventfd and joins it.
 */
#include "Networking/OnlineStatus.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <map>
#include <net/if.h>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korvane {

namespace {

// Owns one descriptor, a negative number standing for none. Copying is deleted because two owners
// would close the same number twice, and by then it could belong to another file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// Opens a route netlink socket that hears the multicast `groups`; with 0 it hears no change
// messages, only answers to its own requests. Returns -1 on failure, with nothing left open.
int routeSocket(unsigned groups) {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The links that can carry traffic: up with a carrier, and not the loopback.
using UsableLinks = std::set<int>;

// Sends one dump request and hands every answered message to `each`; false when the kernel
// could not be asked or the answer broke off.
template <class F>
bool dump(int fd, std::uint16_t type, unsigned char family, std::uint32_t sequence, F&& each) {
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.body.rtgen_family = family;
    if (::send(fd, &request, request.header.nlmsg_len, 0) < 0) {
        return false;
    }
    // A dump may span several datagrams, so reading goes on until NLMSG_DONE. The buffer is
    // aligned because the headers are read in place.
    alignas(nlmsghdr) std::array<char, 32768> buffer;
    for (;;) {
        ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        auto length = static_cast<unsigned>(got);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            // A dump that broke off may leave messages queued on the socket; their older sequence
            // number keeps them out of this answer.
            if (message->nlmsg_seq != sequence) {
                continue;
            }
            if (message->nlmsg_type == NLMSG_DONE) {
                return true;
            }
            if (message->nlmsg_type == NLMSG_ERROR) {
                return false;
            }
            each(message);
        }
    }
}

UsableLinks usableLinks(int fd, std::uint32_t sequence, bool& ok) {
    UsableLinks links;
    ok = dump(fd, RTM_GETLINK, AF_UNSPEC, sequence, [&](nlmsghdr* message) {
        if (message->nlmsg_type != RTM_NEWLINK) {
            return;
        }
        auto* link = static_cast<ifinfomsg*>(NLMSG_DATA(message));
        const unsigned flags = link->ifi_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            links.insert(link->ifi_index);
        }
    });
    return links;
}

// The interfaces default routes of the main table go out through, single or multipath.
std::set<int> defaultRouteLinks(int fd, std::uint32_t sequence, bool& ok) {
    std::set<int> out;
    ok = dump(fd, RTM_GETROUTE, AF_UNSPEC, sequence, [&](nlmsghdr* message) {
        if (message->nlmsg_type != RTM_NEWROUTE) {
            return;
        }
        auto* route = static_cast<rtmsg*>(NLMSG_DATA(message));
        // A destination prefix of length 0 matches every address, which makes the route a default
        // one. Asking for unicast leaves out default routes that only reject or drop traffic.
        if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST) {
            return;
        }
        // This header field has only 8 bits; a larger table number comes in the RTA_TABLE
        // attribute, which overrides it below.
        std::uint32_t table = route->rtm_table;
        std::set<int> through;
        int length = static_cast<int>(RTM_PAYLOAD(message));
        for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length);
             attribute = RTA_NEXT(attribute, length)) {
            if (attribute->rta_type == RTA_TABLE && RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t)) {
                std::memcpy(&table, RTA_DATA(attribute), sizeof table);
            } else if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
                int index;
                std::memcpy(&index, RTA_DATA(attribute), sizeof index);
                through.insert(index);
            } else if (attribute->rta_type == RTA_MULTIPATH) {
                // A multipath route lists its interfaces as nested hops. `left` must shrink before
                // `hop` moves on, as both steps use the length of the current hop.
                auto* hop = static_cast<rtnexthop*>(RTA_DATA(attribute));
                int left = static_cast<int>(RTA_PAYLOAD(attribute));
                while (RTNH_OK(hop, left)) {
                    through.insert(hop->rtnh_ifindex);
                    left -= RTNH_ALIGN(hop->rtnh_len);
                    hop = RTNH_NEXT(hop);
                }
            }
        }
        // Checked only after the whole attribute list, since RTA_TABLE may come after the
        // interfaces already gathered in `through`.
        if (table == RT_TABLE_MAIN) {
            out.insert(through.begin(), through.end());
        }
    });
    return out;
}

} // namespace

// The watching thread. It never trusts the change messages themselves: any of them (or a lost
// one, when the socket overflowed) is only the cue to read links and routes afresh, so the answer
// is always what the kernel holds now.
struct OnlineStatus::Monitor {
    FileDescriptor changes{routeSocket(RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE)};
    // Kept apart from `changes`, so that change messages never mix with the answers to a dump.
    FileDescriptor queries{routeSocket(0)};
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::shared_ptr<std::atomic<bool>> online;
    std::uint32_t sequence = 1;
    std::thread thread;

    explicit Monitor(std::shared_ptr<std::atomic<bool>> flag)
        : online(std::move(flag)) {
        // Without a socket there is nothing to watch, and the computer stays counted as online.
        if (changes.get() < 0 || queries.get() < 0 || wake.get() < 0) {
            return;
        }
        thread = std::thread([this] { run(); });
    }
    ~Monitor() {
        // The thread is not joinable when the constructor found a descriptor missing. Otherwise
        // the join comes before the members are destroyed, so the thread never uses a closed
        // descriptor.
        if (thread.joinable()) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
            thread.join();
        }
    }

    void evaluate() {
        bool linksOk = false, routesOk = false;
        // Each dump takes a new sequence number, by which `dump` tells its answers from older
        // ones.
        auto links = usableLinks(queries.get(), ++sequence, linksOk);
        auto routes = defaultRouteLinks(queries.get(), ++sequence, routesOk);
        if (!linksOk || !routesOk) {
            return; // keep the last answer rather than guess from half a table
        }
        bool any = false;
        // One match is enough: with default routes through links 2 and 3 and only link 3 usable,
        // the answer is true; once link 3 loses its carrier it is false.
        for (int index : routes) {
            any = any || links.count(index) != 0;
        }
        online->store(any, std::memory_order_release);
    }

    void drainChanges() {
        alignas(nlmsghdr) std::array<char, 32768> buffer;
        // Reads without blocking until the queue is empty. ENOBUFS reports that messages were lost
        // to an overflow, not that the queue is empty, so reading goes on.
        while (::recv(changes.get(), buffer.data(), buffer.size(), MSG_DONTWAIT) > 0 || errno == ENOBUFS) {
        }
    }

    void run() {
        // Change messages tell only of what happens later, so the present state is read once
        // before waiting.
        evaluate();
        std::array<pollfd, 2> watched{{{changes.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}}};
        for (;;) {
            if (::poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Looked at before the changes, so that destruction does not wait for another
            // evaluation.
            if (watched[1].revents) {
                return;
            }
            if (watched[0].revents) {
                // Emptied before the tables are read: a change that comes during the reading then
                // makes the socket readable again and brings another evaluation. In the other
                // order it could be thrown away unseen.
                drainChanges();
                evaluate();
            }
        }
    }
};

// The flag starts as true, so the computer counts as online until the thread's first evaluation
// succeeds.
OnlineStatus::OnlineStatus()
    : online_(std::make_shared<std::atomic<bool>>(true))
    , monitor_(std::make_unique<Monitor>(online_)) {}

// Defined here because `unique_ptr` needs the complete `Monitor` to delete it.
OnlineStatus::~OnlineStatus() = default;

} // namespace korvane
