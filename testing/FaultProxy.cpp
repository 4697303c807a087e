#include "testing/FaultProxy.h"

#include "testing/ChildProcess.h"

#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace korvane::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// The programs a test launches must not inherit the proxy's sockets: a listening socket kept open
// in a child would go on taking connections after `close`, and a connection kept open there would
// not be cut.
void keepFromChildren(int fd) {
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

} // namespace

// Once the thread runs, the non-atomic fields that change are touched on it alone, which is why no
// lock guards them.
struct FaultProxy::Impl {
    asio::io_context io{1};
    // The loop lives while the proxy does, also while it is closed and has nothing to do.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    tcp::acceptor acceptor{io};
    std::string address;
    // A 0 asks the system for a port; listen then stores the real number, so a reopen binds the
    // same one.
    std::atomic<int> port{0};
    std::atomic<bool> open{false};
    int upstreamPort = 0;
    std::vector<ProxyFault> plan;
    std::atomic<int> accepted{0};
    std::atomic<std::uint64_t> toServer{0};
    std::atomic<std::uint64_t> toClients{0};
    std::atomic<int> darkened{0};
    // The upstream's speed (0: unlimited) and when it is next free: a chunk read from a client goes
    // on once the chunks before it, from any connection, and its own bytes have had their time.
    std::uint64_t upstreamRate = 0;
    std::chrono::steady_clock::time_point upstreamFree{};
    // Where a hold asked for stops the clients' bytes (a total of `toServer`), until the cut.
    std::optional<std::uint64_t> holdAt;
    std::atomic<bool> held{false};
    std::thread thread;
    // Stalled connections are kept here until the proxy goes.
    std::vector<std::shared_ptr<tcp::socket>> stalled;
    struct Link;
    std::vector<std::weak_ptr<Link>> links;
    // Links gone dark, kept open until the proxy cuts them.
    std::vector<std::shared_ptr<Link>> darkLinks;

    // One forwarded connection. Until it goes dark it has no fixed owner: each pending handler
    // holds a shared pointer to it, so it lives as long as an operation is outstanding. Each
    // direction has its own buffer and does one read, then one write, before reading again, so a
    // buffer is not overwritten while it is being sent and a slow receiver holds back the sender.
    struct Link : std::enable_shared_from_this<Link> {
        Link(Impl& owner, tcp::socket client, ProxyFault fault)
            : owner(owner)
            , client(std::move(client))
            , server(owner.io)
            , pace(owner.io)
            , fault(fault) {}
        Impl& owner;
        tcp::socket client;
        tcp::socket server;
        asio::steady_timer pace;
        ProxyFault fault;
        std::uint64_t forwarded = 0;
        std::array<char, 65536> up{};
        std::array<char, 65536> down{};

        // Closing aborts the pending operations, whose handlers then come here again; the second
        // round finds everything closed and its errors are ignored.
        void cut() {
            boost::system::error_code ignored;
            client.close(ignored);
            server.close(ignored);
            pace.cancel();
        }
        // Nothing more is read from either side and both stay open, until the proxy cuts them.
        void goDark() {
            // The cancelled read comes back to pumpDown with an error, and without this mark that
            // handler would cut the link. Soon no operation is left to keep the link alive, so
            // darkLinks takes a strong reference.
            dark = true;
            boost::system::error_code ignored;
            server.cancel(ignored);
            owner.darkLinks.push_back(shared_from_this());
            ++owner.darkened;
        }
        bool dark = false;
        void start() {
            auto self = shared_from_this();
            boost::system::error_code opened;
            server.open(tcp::v4(), opened);
            if (opened) {
                return cut();
            }
            keepFromChildren(server.native_handle());
            server.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                               std::uint16_t(fault.kind == ProxyFault::Kind::passThroughTo
                                                                 ? fault.port
                                                                 : owner.upstreamPort)),
                                 [self](boost::system::error_code error) {
                                     if (error) {
                                         return self->cut();
                                     }
                                     self->pumpUp();
                                     self->pumpDown();
                                 });
        }
        void pumpUp() {
            auto self = shared_from_this();
            client.async_read_some(asio::buffer(up), [self](boost::system::error_code error, std::size_t n) {
                // An end of stream arrives as an error too, so one side finishing closes both.
                if (error) {
                    return self->cut();
                }
                std::size_t pass = n;
                bool drop = false;
                const bool cutting = self->fault.kind == ProxyFault::Kind::dropAfter ||
                                     self->fault.kind == ProxyFault::Kind::darkAfter;
                // With a limit of 100000, a first chunk of 65536 passes whole; a second of 65536
                // reaches the limit, so 34464 go on and the rest is dropped.
                if (cutting && self->forwarded + n >= self->fault.bytes) {
                    pass = std::size_t(self->fault.bytes - self->forwarded);
                    drop = true;
                }
                bool hold = false;
                // The hold counts bytes of all links together. If another link has already brought
                // the total to the mark, the difference is 0 and nothing of this chunk goes on;
                // std::min keeps the unsigned subtraction from wrapping.
                if (const auto at = self->owner.holdAt; at && self->owner.toServer + pass >= *at) {
                    pass = std::size_t(*at - std::min(*at, self->owner.toServer.load()));
                    hold = true;
                    self->owner.held = true;
                }
                self->forwarded += pass;
                // Counted before the write, so the next chunk from any link is measured against a
                // total that includes this one.
                self->owner.toServer += pass;
                const auto due = self->owner.arrivalOf(pass);
                if (!due) {
                    return self->passUp(pass, drop, hold);
                }
                self->pace.expires_at(*due);
                self->pace.async_wait([self, pass, drop, hold](boost::system::error_code e) {
                    if (e) {
                        return self->cut();
                    }
                    self->passUp(pass, drop, hold);
                });
            });
        }
        // With `hold`, nothing more is read from the client: the link stays open until it is cut.
        void passUp(std::size_t pass, bool drop, bool hold) {
            auto self = shared_from_this();
            asio::async_write(server, asio::buffer(up.data(), pass),
                              [self, drop, hold](boost::system::error_code e, std::size_t) {
                                  if (e) {
                                      return self->cut();
                                  }
                                  // Tested before `drop`, so a hold wins when both fall on the
                                  // same chunk. The pending read in pumpDown keeps the link alive.
                                  if (hold) {
                                      return;
                                  }
                                  if (drop && self->fault.kind == ProxyFault::Kind::darkAfter) {
                                      return self->goDark();
                                  }
                                  if (drop) {
                                      return self->cut();
                                  }
                                  self->pumpUp();
                              });
        }
        void pumpDown() {
            if (dark) {
                return;
            }
            auto self = shared_from_this();
            server.async_read_some(
                asio::buffer(down), [self](boost::system::error_code error, std::size_t n) {
                    if (self->dark) {
                        return;
                    }
                    if (error) {
                        return self->cut();
                    }
                    asio::async_write(self->client, asio::buffer(self->down.data(), n),
                                      [self](boost::system::error_code e, std::size_t written) {
                                          if (e) {
                                              return self->cut();
                                          }
                                          // Counted after the write, unlike toServer.
                                          self->owner.toClients += written;
                                          self->pumpDown();
                                      });
                });
        }
    };

    // When `bytes` read from a client now reach the server on a limited upstream; none when unlimited.
    std::optional<std::chrono::steady_clock::time_point> arrivalOf(std::size_t bytes) {
        if (upstreamRate == 0) {
            return std::nullopt;
        }
        const auto now = std::chrono::steady_clock::now();
        // At 65536 bytes a second, two chunks of 65536 read at once are due after 1 and 2 seconds.
        // The max with `now` keeps idle time from being saved up as credit for a later burst.
        upstreamFree = std::max(now, upstreamFree) +
                       std::chrono::nanoseconds(std::uint64_t(bytes) * 1'000'000'000 / upstreamRate);
        return upstreamFree;
    }

    void listen() {
        const tcp::endpoint at(asio::ip::make_address(address), std::uint16_t(port));
        // Made with the system call because SOCK_CLOEXEC sets the flag as the socket is created,
        // leaving no moment in which a launched program could inherit it.
        const int fd = ::socket(at.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            throw std::system_error(errno, std::generic_category(), "socket");
        }
        acceptor.assign(at.protocol(), fd);
        // The port is taken again at once after a close, whatever connections are still winding down.
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(at);
        acceptor.listen();
        port = acceptor.local_endpoint().port();
        open = true;
        accept();
    }

    // With `silently`, the port stays listening but nothing is taken from it: new connections are
    // made by the system and then never answered.
    void cutAll(bool silently = false) {
        boost::system::error_code ignored;
        // Cancelling ends the pending accept and leaves the socket listening; connections queued
        // meanwhile are taken up if reopen follows.
        if (silently) {
            acceptor.cancel(ignored);
        } else {
            acceptor.close(ignored);
        }
        open = false;
        // The hold ends with the cut, while the upstream's rate and the place in the plan stay.
        holdAt.reset();
        held = false;
        for (auto& s : stalled) {
            s->close(ignored);
        }
        stalled.clear();
        for (auto& link : darkLinks) {
            link->cut();
        }
        darkLinks.clear();
        for (auto& weak : links) {
            if (auto link = weak.lock()) {
                link->cut();
            }
        }
        links.clear();
    }

    // Runs `job` on the proxy's thread and waits for it.
    void onThread(std::function<void()> job) {
        // Calling this from the proxy's own thread would wait for ever, since the job could not
        // start. Waiting is also what lets the job use these locals by reference, and an exception
        // from the job, such as a failed bind in reopen, is thrown to the caller.
        std::promise<void> done;
        asio::post(io, [&] {
            try {
                job();
                done.set_value();
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        });
        done.get_future().get();
    }

    void accept() {
        acceptor.async_accept([self = this](boost::system::error_code error, tcp::socket socket) {
            if (error) {
                return;
            }
            keepFromChildren(socket.native_handle());
            const int index = self->accepted.load();
            // The plan goes by order of connection: with two entries, the third and later ones
            // pass through.
            const ProxyFault fault = std::size_t(index) < self->plan.size() ? self->plan[std::size_t(index)]
                                                                            : ProxyFault::passThrough();
            switch (fault.kind) {
            case ProxyFault::Kind::closeBeforeBanner: {
                boost::system::error_code ignored;
                socket.close(ignored);
                break;
            }
            case ProxyFault::Kind::stall:
                self->stalled.push_back(std::make_shared<tcp::socket>(std::move(socket)));
                break;
            default: {
                auto link = std::make_shared<Link>(*self, std::move(socket), fault);
                self->links.push_back(link);
                link->start();
            }
            }
            // Raised after the fault is applied, so whoever sees the count reach n knows the nth
            // connection was already dealt with.
            ++self->accepted;
            self->accept();
        });
    }
};

FaultProxy::FaultProxy(std::string listenAddress, int upstreamPort, std::vector<ProxyFault> plan,
                       int listenPort)
    : impl_(std::make_unique<Impl>()) {
    impl_->upstreamPort = upstreamPort;
    impl_->port = listenPort;
    impl_->plan = std::move(plan);
    impl_->address = listenAddress;
    // Listening before the thread starts means a failure throws from the constructor and the port
    // is known when it returns.
    impl_->listen();
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

FaultProxy::~FaultProxy() {
    // Cutting on the loop's own thread keeps it from racing with handlers; releasing the work
    // guard then lets run return.
    asio::post(impl_->io, [impl = impl_.get()] {
        impl->cutAll();
        impl->work.reset();
    });
    // Every socket is closed now, so the loop ends once their aborted handlers have run.
    impl_->thread.join();
}

const std::string& FaultProxy::address() const {
    return impl_->address;
}
int FaultProxy::port() const {
    return impl_->port;
}
int FaultProxy::connections() const {
    return impl_->accepted.load();
}
std::uint64_t FaultProxy::bytesToServer() const {
    return impl_->toServer.load();
}
std::uint64_t FaultProxy::bytesToClients() const {
    return impl_->toClients.load();
}
int FaultProxy::darkConnections() const {
    return impl_->darkened.load();
}

void FaultProxy::limitUpstream(std::uint64_t bytesPerSecond) {
    impl_->onThread([impl = impl_.get(), bytesPerSecond] { impl->upstreamRate = bytesPerSecond; });
}

void FaultProxy::holdUpstreamAfter(std::uint64_t bytes) {
    // Relative to now: with 5000 bytes passed on and `bytes` 1000, the mark is 6000.
    impl_->onThread([impl = impl_.get(), bytes] { impl->holdAt = impl->toServer.load() + bytes; });
}

bool FaultProxy::upstreamHeld() const {
    return impl_->held.load();
}

void FaultProxy::close(Closing how) {
    impl_->onThread([impl = impl_.get(), how] { impl->cutAll(how == Closing::silence); });
}

void FaultProxy::reopen() {
    impl_->onThread([impl = impl_.get()] {
        if (impl->open) {
            return;
        }
        // A silent close left the acceptor open, so accepting resumes on it; after a full close
        // listen makes a new socket.
        if (impl->acceptor.is_open()) {
            impl->open = true;
            impl->accept();
        } else {
            impl->listen();
        }
    });
}

bool FaultProxy::isOpen() const {
    return impl_->open.load();
}

// The count is of all connections since construction, faulted ones included, not of those open
// now.
bool FaultProxy::waitForConnections(int count, std::chrono::milliseconds limit) const {
    return waitUntil([&] { return connections() >= count; }, limit);
}

} // namespace korvane::testing
