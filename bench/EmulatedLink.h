#pragma once

// A link with delay and a bandwidth cap between two network namespaces of the bench's own, made
// of what this kernel offers (it has no netem): in each namespace a tap joined to a `vde_switch`
// of its own, the two switches joined by a `wirefilter` that holds every frame half the round trip
// each way and lets through at most the cap. The client side runs the clients, the server side the
// hosts they send to; nothing of it is on this computer's own network, and nothing in it reaches
// another address. Needs root.
#include "testing/NetworkNamespace.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::bench {

struct LinkSetting {
    double roundTripMs = 40;
    double megabitsPerSecond = 200;

    // "40/200": milliseconds of round trip, then megabits a second.
    static LinkSetting parse(const std::string& text);
    std::string text() const;
};

// What the link carried when measured on its own: round trips of one byte each way over TCP and
// one large TCP transfer from the client side.
struct LinkMeasure {
    std::vector<double> roundTripsMs;
    std::uint64_t bytes = 0;
    double seconds = 0;

    double megabitsPerSecond() const { return double(bytes) * 8 / 1e6 / seconds; }
};

class EmulatedLink {
public:
    static constexpr const char* clientAddress = "10.231.0.1";
    static constexpr const char* serverAddress = "10.231.0.2";

    // Why no link can be made here (not root, no vde2), or empty when one can.
    static std::string unavailableReason();
    // Removes what a run killed before its end left behind: its switches and wire (by the process
    // ids it wrote down), its namespaces and its folder. Says what it removed on standard error.
    static void removeLeftOvers();

    // Made and up; throws std::runtime_error when a step fails (what was made is taken down).
    explicit EmulatedLink(LinkSetting setting);
    ~EmulatedLink();
    EmulatedLink(const EmulatedLink&) = delete;
    EmulatedLink& operator=(const EmulatedLink&) = delete;

    const LinkSetting& setting() const { return setting_; }
    const korvane::testing::NetworkNamespace& client() const { return client_; }
    const korvane::testing::NetworkNamespace& server() const { return server_; }

    // `pings` round trips, then `bytes` sent from the client side to the server side.
    LinkMeasure measure(int pings, std::uint64_t bytes) const;

private:
    void takeDown();

    LinkSetting setting_;
    std::string folder_;
    korvane::testing::NetworkNamespace client_{"link"};
    korvane::testing::NetworkNamespace server_{"link"};
    std::vector<std::string> pidFiles_;
};

} // namespace korvane::bench
