// The local service on an address of a network namespace's own, as a bench across an emulated link
// starts it: its HTTP and SFTP hosts listen there and nowhere else, and what it advertises (the
// API, the SFTP endpoint, the program's environment) names that address.
#include "testing/ChildProcess.h"
#include "testing/LocalService/LocalService.h"
#include "testing/NetworkNamespace.h"
#include "testing/TemporaryDirectory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

constexpr const char* namespaceAddress = "10.231.9.1";

bool acceptsConnections(const char* address, int port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &endpoint.sin_addr);
    const bool connected =
        ::connect(descriptor, reinterpret_cast<sockaddr*>(&endpoint), sizeof endpoint) == 0;
    ::close(descriptor);
    return connected;
}

TEST(LocalServiceAddress, ListensAndAdvertisesOnlyTheAddressItIsGiven) {
    if (auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    if (auto reason = LocalService::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace place;
    ASSERT_EQ(runCommand({"ip", "-n", place.name(), "addr", "add", std::string(namespaceAddress) + "/32",
                          "dev", "lo"})
                  .exitCode,
              0);
    TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    place.run([&] {
        service = std::make_unique<LocalService>(
            LocalService::Options{.folder = folder / "service", .address = namespaceAddress});
    });
    const std::string http = "http://" + std::string(namespaceAddress) + ":";
    ASSERT_TRUE(service->apiURL().starts_with(http)) << service->apiURL();
    const int httpPort = std::stoi(service->apiURL().substr(http.size()));
    EXPECT_EQ(service->sftpEndpoint(),
              "sftp://" + std::string(namespaceAddress) + ":" + std::to_string(service->sftpPort()));
    EXPECT_EQ(service->environment().at("KORVANE_API_HOST"), service->apiURL());
    EXPECT_EQ(service->environment().at("KORVANE_SFTP_ENDPOINT"), service->sftpEndpoint());
    place.run([&] {
        EXPECT_TRUE(acceptsConnections(namespaceAddress, httpPort));
        EXPECT_TRUE(acceptsConnections(namespaceAddress, service->sftpPort()));
        // Not on the namespace's loopback as well: a client across the link reaches only the one.
        EXPECT_FALSE(acceptsConnections("127.0.0.1", httpPort));
        EXPECT_FALSE(acceptsConnections("127.0.0.1", service->sftpPort()));
    });
    service.reset();
}

// The gates and upstream caps stand in front of the hosts on loopback only.
TEST(LocalServiceAddress, GatesElsewhereThanLoopbackAreRefused) {
    if (auto reason = LocalService::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    TemporaryDirectory folder;
    for (const auto& options :
         {LocalService::Options{.folder = folder / "a", .address = namespaceAddress, .gates = true},
          LocalService::Options{.folder = folder / "b",
          .address = namespaceAddress,
          .sftpUpstreamBytesPerSecond = 1'000'000}}) {
        EXPECT_THROW(LocalService{options}, std::invalid_argument);
    }
}

} // namespace
