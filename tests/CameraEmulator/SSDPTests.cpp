#include "TestClient.h"
#include "testing/CameraEmulator/SSDPResponder.h"
#include "testing/ChildProcess.h"
#include "testing/NetworkNamespace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvane::testing;

namespace {

// The search a camera browser sends: seven lines joined by CR LF, the last two empty.
const std::string search = "M-SEARCH * HTTP/1.1\r\n"
                           "HOST: 239.255.255.250:1900\r\n"
                           "MAN: \"ssdp:discover\"\r\n"
                           "MX: 3\r\n"
                           "ST: urn:schemas-canon-com:service:ICPO-CameraControlAPIService:1\r\n"
                           "\r\n";

// A header's value as a browser reads an answer: the last line of that name, in any case.
std::optional<std::string> headerValue(const std::string& text, const std::string& name) {
    std::optional<std::string> value;
    const std::regex line("^[ \\t]*" + name + "[ \\t]*:[ \\t]*(.*?)[ \\t]*\\r?$",
                          std::regex::icase | std::regex::multiline);
    for (std::sregex_iterator i(text.begin(), text.end(), line), end; i != end; ++i) {
        value = (*i)[1].str();
    }
    return value;
}

// The first capture of a case-insensitive pattern, as a browser reads a description.
std::optional<std::string> firstCapture(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern, std::regex::icase))) {
        return std::nullopt;
    }
    return match[1].str();
}

// A UDP socket of the test's own on the namespace's any-address, port chosen by the system.
class SearchSocket {
public:
    SearchSocket()
        : descriptor_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (descriptor_ < 0 ||
            ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
            throw std::runtime_error("cannot open the search socket");
        }
    }
    ~SearchSocket() { ::close(descriptor_); }
    SearchSocket(const SearchSocket&) = delete;
    SearchSocket& operator=(const SearchSocket&) = delete;

    void sendToGroup(const std::string& datagram) const {
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(1900);
        ::inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
        ASSERT_EQ(::sendto(descriptor_, datagram.data(), datagram.size(), 0,
                           reinterpret_cast<const sockaddr*>(&group), sizeof group),
                  static_cast<ssize_t>(datagram.size()))
            << std::strerror(errno);
    }
    // The next datagram, waiting up to the limit for it; none when nothing came.
    std::optional<std::string> receive(int limitMilliseconds) const {
        pollfd watched{descriptor_, POLLIN, 0};
        if (::poll(&watched, 1, limitMilliseconds) != 1) {
            return std::nullopt;
        }
        std::string buffer(65536, '\0');
        const ssize_t size = ::recv(descriptor_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (size < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(size));
        return buffer;
    }

private:
    int descriptor_;
};

SSDPDevice device(std::string accessURL) {
    SSDPDevice device;
    device.friendlyName = "Studio <B> & Co";
    device.manufacturer = "Korvane Test Devices";
    device.modelName = "EMU-R7";
    device.serialNumber = "4213000917";
    device.udn = "uuid:1c1e5b2a-7f00-4d7e-9a51-00000000a1b2";
    device.accessURL = std::move(accessURL);
    return device;
}

} // namespace

// What goes over the wire, with no network: which datagrams are searches for the camera, and the
// answer and description read as a camera browser reads them.
TEST(SSDPText, SearchesAnswerAndDescriptionReadAsABrowserReadsThem) {
    EXPECT_EQ(search.size(), 146U);
    const struct {
        std::string datagram;
        std::optional<std::string> target;
    } cases[] = {
        {search, std::string(SSDPResponder::serviceType)},
        {"M-SEARCH * HTTP/1.1\nman:  \"ssdp:discover\" \nst:\tupnp:rootdevice\n\n", "upnp:rootdevice"},
        {"M-SEARCH * HTTP/1.1\r\nST: x\r\n\r\n", std::nullopt},                       // no MAN
        {"M-SEARCH * HTTP/1.1\r\nMAN: ssdp:discover\r\nST: x\r\n\r\n", std::nullopt}, // MAN unquoted
        {"NOTIFY * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: x\r\n\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nST: x\r\n\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datagram);
        EXPECT_EQ(SSDPResponder::searchTarget(c.datagram), c.target);
    }

    const SSDPDevice camera = device("http://127.0.0.1:8080/ccapi");
    const std::string answer = SSDPResponder::answer(camera, "http://127.0.0.1:4711/upnp/CameraDevDesc.xml");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(answer.ends_with("\r\n\r\n"));
    EXPECT_EQ(headerValue(answer, "location"), "http://127.0.0.1:4711/upnp/CameraDevDesc.xml");
    EXPECT_EQ(headerValue(answer, "st"), std::string(SSDPResponder::serviceType));
    EXPECT_EQ(headerValue(answer, "usn"), camera.udn + "::" + std::string(SSDPResponder::serviceType));

    const std::string text = SSDPResponder::description(camera);
    EXPECT_EQ(firstCapture(text, R"(<[^>]*accessURL[^>]*>\s*([^<\s]+)\s*</)"), "http://127.0.0.1:8080/ccapi");
    EXPECT_EQ(firstCapture(text, R"(<friendlyName>\s*([^<]+?)\s*</friendlyName>)"),
              "Studio &lt;B&gt; &amp; Co");
    EXPECT_EQ(firstCapture(text, R"(<modelName>\s*([^<]+?)\s*</modelName>)"), "EMU-R7");
    EXPECT_EQ(firstCapture(text, R"(<deviceType>([^<]*)</deviceType>)"),
              std::string(SSDPResponder::deviceType));
    EXPECT_EQ(firstCapture(text, R"(<manufacturer>([^<]*)</manufacturer>)"), "Korvane Test Devices");
    EXPECT_EQ(firstCapture(text, R"(<serialNumber>([^<]*)</serialNumber>)"), "4213000917");
    EXPECT_EQ(firstCapture(text, R"(<UDN>([^<]*)</UDN>)"), camera.udn);
    EXPECT_EQ(firstCapture(text, R"(<serviceType>([^<]*)</serviceType>)"),
              std::string(SSDPResponder::serviceType));
}

// Outside a namespace a test made the responder opens nothing: it must never multicast on this
// computer's own network.
TEST(SSDPResponder, RefusesToStartOutsideATestsNamespace) {
    EXPECT_FALSE(NetworkNamespace::callerIsInside());
    EXPECT_THROW(SSDPResponder responder(device("http://127.0.0.1:8080/ccapi")), std::runtime_error);
}

TEST(NetworkNamespace, RunsCodeInsideAndIsGoneAfterwards) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    std::string name;
    {
        NetworkNamespace space;
        name = space.name();
        bool inside = false;
        space.run([&] { inside = NetworkNamespace::callerIsInside(); });
        EXPECT_TRUE(inside);
        EXPECT_FALSE(NetworkNamespace::callerIsInside());
        EXPECT_THROW(space.run([] { throw std::logic_error("from inside"); }), std::logic_error);
        const CommandResult routes = runCommand({"ip", "-n", name, "route", "show"});
        EXPECT_NE(routes.output.find("224.0.0.0/4 dev lo"), std::string::npos) << routes.output;
        const CommandResult links = runCommand({"ip", "-n", name, "link", "show", "lo"});
        EXPECT_NE(links.output.find("MULTICAST"), std::string::npos) << links.output;
        EXPECT_NE(links.output.find(",UP"), std::string::npos) << links.output;
    }
    const CommandResult list = runCommand({"ip", "netns", "list"});
    EXPECT_EQ(list.output.find(name), std::string::npos) << list.output;
}

// Inside a namespace of the test's own: a search of the test's own, multicast on the namespace's
// loopback, gets one unicast answer; other datagrams and searches for other services get none.
// The answer's LOCATION gives the description, whose access URL is the emulator's control API.
TEST(SSDPResponder, AnswersASearchWithTheDescriptionOfTheEmulatedCamera) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    std::unique_ptr<CameraEmulator> camera;
    std::unique_ptr<SSDPResponder> responder;
    space.run([&] {
        CameraEmulator::Options options;
        options.authentication = false;
        camera = std::make_unique<CameraEmulator>(options);
        responder = std::make_unique<SSDPResponder>(device(camera->baseURL() + "/ccapi"));
    });
    space.run([&] {
        const SearchSocket socket;
        for (const std::string& other : std::vector<std::string>{
                 "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 3\r\n"
                 "ST: upnp:rootdevice\r\n\r\n",
                 "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMX: 3\r\nST: " +
                     std::string(SSDPResponder::serviceType) + "\r\n\r\n",
                 "not SSDP at all",
             }) {
            socket.sendToGroup(other);
        }
        socket.sendToGroup(search);
        const auto answer = socket.receive(10000);
        ASSERT_TRUE(answer) << "no answer to the search";
        // The datagrams sent before the search were handled before it: had one been answered, its
        // answer would be waiting behind this one.
        EXPECT_FALSE(socket.receive(0)) << "a datagram that is no search for the camera was answered";
        EXPECT_TRUE(responder->waitForSearchesAnswered(0, std::chrono::seconds(10)));
        EXPECT_EQ(responder->searchesAnswered(), 1U);
        EXPECT_EQ(headerValue(*answer, "st"), std::string(SSDPResponder::serviceType));
        const auto location = headerValue(*answer, "location");
        ASSERT_EQ(location, responder->location());

        const std::smatch parts = [&] {
            std::smatch match;
            std::regex_match(*location, match, std::regex(R"(http://([0-9.]+):([0-9]+)(/.*))"));
            return match;
        }();
        ASSERT_EQ(parts.size(), 4U) << *location;
        TestConnection connection(parts[1].str(), static_cast<std::uint16_t>(std::stoi(parts[2].str())));
        const Answer document = connection.request("GET", parts[3].str());
        EXPECT_EQ(document.status, 200);
        EXPECT_NE(document.header("Content-Type").value_or("").find("text/xml"), std::string::npos);
        EXPECT_EQ(document.body, SSDPResponder::description(device(camera->baseURL() + "/ccapi")));
        const auto accessURL = firstCapture(document.body, R"(<[^>]*accessURL[^>]*>\s*([^<\s]+)\s*</)");
        ASSERT_EQ(accessURL, camera->baseURL() + "/ccapi");

        TestConnection api(*camera);
        EXPECT_EQ(api.request("GET", "/ccapi").status, 200);

        // A second search is answered as well.
        socket.sendToGroup(search);
        EXPECT_TRUE(socket.receive(10000));
        EXPECT_TRUE(responder->waitForSearchesAnswered(1, std::chrono::seconds(10)));
    });
    responder.reset();
    camera.reset();
}
