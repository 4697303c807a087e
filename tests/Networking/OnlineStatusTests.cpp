#include "Networking/OnlineStatus.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace korvane;
using korvane::testing::runCommand;
using korvane::testing::waitUntil;

namespace {

// Runs `body` on a thread of its own inside a network namespace made for it, so that the
// routes the test adds and removes never touch this computer's own; the namespace ends with the
// thread. Threads and programs started from there live in it too.
void inNetworkNamespace(const std::function<void()>& body) {
    std::string failure;
    std::thread([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            failure = "unshare(CLONE_NEWNET) failed";
            return;
        }
        body();
    }).join();
    ASSERT_TRUE(failure.empty()) << failure;
}

bool tryIp(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv).exitCode == 0;
}

void ip(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto result = runCommand(argv);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

bool becomes(const OnlineStatus& status, bool online) {
    return waitUntil([&] { return status.isOnline() == online; }, std::chrono::seconds(5));
}

// A change the monitor must not answer: it is given a moment in which it would have.
bool staysOffline(const OnlineStatus& status) {
    return !waitUntil([&] { return status.isOnline(); }, std::chrono::milliseconds(150));
}

} // namespace

TEST(OnlineStatus, OnlineOnlyWhileADefaultRouteGoesThroughAnUpLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a network namespace";
    }
    inNetworkNamespace([] {
        OnlineStatus status;
        // A fresh namespace has only its loopback, and that is down and no way out anyway.
        EXPECT_TRUE(becomes(status, false));
        ip({"link", "set", "lo", "up"});
        ip({"route", "add", "default", "dev", "lo"});
        EXPECT_TRUE(staysOffline(status)) << "a route through the loopback is no way out";
        ip({"route", "del", "default", "dev", "lo"});

        // A dummy link where the kernel has them; else one end of a pair, whose other end is
        // kept up so that the link has a carrier whenever it is up itself.
        if (!tryIp({"link", "add", "uplink", "type", "dummy"})) {
            ip({"link", "add", "uplink", "type", "veth", "peer", "name", "far"});
            ip({"link", "set", "far", "up"});
        }
        ip({"addr", "add", "10.200.0.2/24", "dev", "uplink"});
        EXPECT_TRUE(staysOffline(status)) << "a link that is down carries nothing";
        ip({"link", "set", "uplink", "up"});
        EXPECT_TRUE(staysOffline(status)) << "up, but without a default route";
        ip({"route", "add", "default", "via", "10.200.0.1", "dev", "uplink"});
        EXPECT_TRUE(becomes(status, true));

        ip({"link", "set", "uplink", "down"});
        EXPECT_TRUE(becomes(status, false)) << "the link went down";
        ip({"link", "set", "uplink", "up"});
        ip({"route", "add", "default", "via", "10.200.0.1", "dev", "uplink"});
        EXPECT_TRUE(becomes(status, true));
        ip({"route", "del", "default"});
        EXPECT_TRUE(becomes(status, false)) << "the default route went";

        ip({"-6", "addr", "add", "fd00::2/64", "dev", "uplink", "nodad"});
        ip({"-6", "route", "add", "default", "via", "fd00::1", "dev", "uplink"});
        EXPECT_TRUE(becomes(status, true)) << "an IPv6 default route is a way out too";
    });
}
