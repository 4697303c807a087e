#include "KorvaneCCAPI/discovery/DNSMessage.h"
#include "ParserFeeds.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using korvane::testing::bytes;

// A response header: identifier 0, QR and AA set, the given section counts.
std::string responseHeader(int questions, int answers, int additionals = 0) {
    return bytes({0, 0, 0x84, 0, 0, questions, 0, answers, 0, 0, 0, additionals});
}

// "_ccapi._tcp.local" at offset 12, right after the header.
const std::string serviceName =
    bytes({6}) + "_ccapi" + bytes({4}) + "_tcp" + bytes({5}) + "local" + bytes({0});

} // namespace

// The browse query as it goes on the wire: identifier and flags 0, one question, class IN.
TEST(DNSMessage, BuildsAQueryAndRefusesNamesThatCannotBeAsked) {
    const auto query = DNSMessage::query({{{"_ccapi", "_tcp", "local"}, 12}, {{"cam", "local"}, 1}});
    ASSERT_TRUE(query);
    EXPECT_EQ(*query, bytes({0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}) + serviceName + bytes({0, 12, 0, 1}) +
                          bytes({3}) + "cam" + bytes({5}) + "local" + bytes({0, 0, 1, 0, 1}));
    const auto parsed = DNSMessage::parse(*query);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->isResponse);
    ASSERT_EQ(parsed->questions.size(), 2U);
    EXPECT_EQ(parsed->questions[1].name, (DNSName{"cam", "local"}));

    EXPECT_FALSE(DNSMessage::query({{{std::string(64, 'x'), "local"}, 12}}));
    EXPECT_FALSE(DNSMessage::query({{{"a", "", "local"}, 12}}));
    EXPECT_FALSE(DNSMessage::query({{DNSName(5, std::string(63, 'x')), 12}}));
    EXPECT_TRUE(DNSMessage::query({{DNSName(3, std::string(63, 'x')), 12}}));
}

// A camera's answer with compressed names: the PTR names the instance (with a dot and a space in
// its label), the SRV its host and port, the A the host's address; the cache-flush bit is not
// part of the class, and records of other kinds are kept without their data.
TEST(DNSMessage, ReadsACompressedAnswerOfPtrSrvAndA) {
    std::string message = responseHeader(0, 1, 3);
    message += serviceName; // 12..29, "local" at 24
    // The PTR's data: the instance label, then a pointer to the service name.
    const std::string instance = bytes({10}) + "Camera 1.A" + bytes({0xc0, 12});
    message += bytes({0, 12, 0, 1, 0, 0, 0x11, 0x94, 0, static_cast<int>(instance.size())}); // TTL 4500
    const std::size_t instanceAt = message.size();
    message += instance;
    // SRV for the instance (pointer to it), priority 0, weight 0, port 8080, target "cam.local".
    const std::string target = bytes({3}) + "cam" + bytes({0xc0, 24}); // 24: "local"
    message += bytes({0xc0, static_cast<int>(instanceAt)}) + bytes({0, 33, 0x80, 1, 0, 0, 0, 120, 0});
    message += static_cast<char>(6 + target.size());
    message += bytes({0, 0, 0, 0, 0x1f, 0x90});
    const std::size_t targetAt = message.size();
    message += target;
    // A for "cam.local", 127.0.0.1.
    message +=
        bytes({0xc0, static_cast<int>(targetAt)}) + bytes({0, 1, 0x80, 1, 0, 0, 0, 120, 0, 4, 127, 0, 0, 1});
    // TXT for the instance, kept but not read.
    message +=
        bytes({0xc0, static_cast<int>(instanceAt)}) + bytes({0, 16, 0, 1, 0, 0, 0, 120, 0, 3, 2, 'a', 'b'});

    const auto parsed = DNSMessage::parse(message);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->isResponse);
    ASSERT_EQ(parsed->records.size(), 4U);
    const DNSName instanceName{"Camera 1.A", "_ccapi", "_tcp", "local"};
    const auto& ptr = parsed->records[0];
    EXPECT_EQ(ptr.name, (DNSName{"_ccapi", "_tcp", "local"}));
    EXPECT_EQ(ptr.type, 12);
    EXPECT_EQ(ptr.ttl, 4500U);
    EXPECT_EQ(ptr.target, instanceName);
    const auto& srv = parsed->records[1];
    EXPECT_EQ(srv.name, instanceName);
    EXPECT_EQ(srv.recordClass, 1);
    EXPECT_EQ(srv.port, 8080);
    EXPECT_EQ(srv.target, (DNSName{"cam", "local"}));
    EXPECT_EQ(parsed->records[2].name, (DNSName{"cam", "local"}));
    EXPECT_EQ(parsed->records[2].address, "127.0.0.1");
    EXPECT_EQ(parsed->records[3].type, 16);
    EXPECT_TRUE(sameDNSName(srv.target, {"CAM", "Local"}));
    EXPECT_FALSE(sameDNSName(srv.target, {"cam"}));

    // Every cut of the message is refused, none read past its end.
    for (std::size_t size = 0; size < message.size(); ++size) {
        EXPECT_FALSE(DNSMessage::parse(std::string_view(message).substr(0, size))) << size;
    }
}

// Hostile names and records: pointer loops (to itself, forward, to each other, a label
// run that leads back to its own pointer), a name over 255 bytes, reserved label kinds, and data
// that overruns its record's length or its own.
TEST(DNSMessage, RefusesHostilePackets) {
    const std::string ptrTail = bytes({0, 12, 0, 1, 0, 0, 0, 10});
    struct Case {
        const char* what;
        std::string message;
    };
    std::string longName;
    for (int i = 0; i < 5; ++i) {
        longName += bytes({60}) + std::string(60, 'x');
    }
    const std::vector<Case> cases = {
        {"pointer to itself", responseHeader(1, 0) + bytes({0xc0, 12, 0, 12, 0, 1})},
        {"pointer forward", responseHeader(1, 0) + bytes({0xc0, 14, 1, 'a', 0, 0, 12, 0, 1})},
        {"label run back to its pointer", responseHeader(1, 0) + bytes({1, 'a', 0xc0, 12, 0, 12, 0, 1})},
        {"pointers to each other", responseHeader(1, 0) + bytes({1, 'a', 0xc0, 16, 0xc0, 12, 0, 12, 0, 1})},
        {"pointer cut in half", responseHeader(1, 0) + bytes({0xc0})},
        {"name over 255 bytes", responseHeader(1, 0) + longName + bytes({0, 0, 12, 0, 1})},
        {"reserved label kind", responseHeader(1, 0) + bytes({0x40, 0, 0, 12, 0, 1})},
        {"record data past the end", responseHeader(0, 1) + bytes({0}) + ptrTail + bytes({0, 20, 0})},
        {"PTR name longer than its data",
         responseHeader(0, 1) + bytes({0}) + ptrTail + bytes({0, 2, 3, 'a', 'b', 'c', 0})},
        {"PTR name shorter than its data",
         responseHeader(0, 1) + bytes({0}) + ptrTail + bytes({0, 3, 0, 0, 0})},
        {"A of five bytes", responseHeader(0, 1) + bytes({0, 0, 1, 0, 1, 0, 0, 0, 10, 0, 5, 1, 2, 3, 4, 5})},
        {"SRV without its target",
         responseHeader(0, 1) + bytes({0, 0, 33, 0, 1, 0, 0, 0, 10, 0, 6, 0, 0, 0, 0, 0, 80})},
        {"more records than bytes", bytes({0, 0, 0x84, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(DNSMessage::parse(c.message)) << c.what;
    }

    // A pointer that leads back to an earlier name, as compression does, is read.
    const auto backward = DNSMessage::parse(responseHeader(2, 0) + bytes({1, 'a', 0, 0, 12, 0, 1}) +
                                            bytes({1, 'b', 0xc0, 12, 0, 12, 0, 1}));
    ASSERT_TRUE(backward);
    EXPECT_EQ(backward->questions[1].name, (DNSName{"b", "a"}));
}
