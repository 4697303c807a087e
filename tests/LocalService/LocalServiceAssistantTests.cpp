// The local service's assistant, spoken to over loopback with a plain HTTP/1.1 client: the turns
// it streams from its scripts, the refusals, the held-open finish, the chats it keeps and the
// attachments it takes.
#include "Crypto/Crypto.h"
#include "Imaging/ImageSource.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;
using Kind = LocalServiceEntry::Kind;

// A client that writes its request by hand and reads the answer's bytes as they come, so that a
// test sees when each piece of a stream arrives and can leave in the middle of one.
class PlainHTTP {
public:
    explicit PlainHTTP(const std::string& baseURL) {
        const int port = std::stoi(baseURL.substr(baseURL.rfind(':') + 1));
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect to the local service");
        }
    }
    ~PlainHTTP() { leave(); }
    PlainHTTP(const PlainHTTP&) = delete;
    PlainHTTP& operator=(const PlainHTTP&) = delete;

    void send(const std::string& method, const std::string& target, const Headers& headers,
              const std::string& body = {}) {
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto& [name, value] : headers) {
            request += name + ": " + value + "\r\n";
        }
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                throw std::runtime_error("cannot send the request");
            }
            sent += static_cast<std::size_t>(n);
        }
    }

    // The status of the answer; its header fields in `headers`.
    int head() {
        std::size_t end;
        while ((end = raw_.find("\r\n\r\n")) == std::string::npos) {
            fill(5s);
        }
        const std::string head = raw_.substr(0, end);
        raw_.erase(0, end + 4);
        std::size_t at = head.find("\r\n");
        const int status = std::stoi(head.substr(9, 3));
        while (at != std::string::npos && at < head.size()) {
            const std::size_t next = head.find("\r\n", at + 2);
            const std::string line = head.substr(at + 2, next == std::string::npos ? next : next - at - 2);
            const std::size_t colon = line.find(':');
            headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
            at = next;
        }
        chunked_ = header("Transfer-Encoding") == "chunked";
        if (!chunked_) {
            left_ = std::stoull(header("Content-Length").empty() ? "0" : header("Content-Length"));
        }
        return status;
    }

    std::string header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) {
                return value;
            }
        }
        return {};
    }

    // The next piece of the body as it arrives; none once the body ended.
    std::optional<std::string> next(std::chrono::milliseconds limit = 5s) {
        for (;;) {
            if (ended_) {
                return std::nullopt;
            }
            if (!chunked_) {
                if (left_ == 0) {
                    ended_ = true;
                    continue;
                }
            } else if (left_ == 0) {
                if (afterChunk_) {
                    while (raw_.size() < 2) {
                        fill(limit);
                    }
                    raw_.erase(0, 2);
                    afterChunk_ = false;
                }
                std::size_t line;
                while ((line = raw_.find("\r\n")) == std::string::npos) {
                    fill(limit);
                }
                left_ = std::stoull(raw_.substr(0, line), nullptr, 16);
                raw_.erase(0, line + 2);
                if (left_ == 0) {
                    ended_ = true;
                    continue;
                }
                afterChunk_ = true;
            }
            if (raw_.empty()) {
                fill(limit);
            }
            const std::size_t n = std::min<std::size_t>(left_, raw_.size());
            std::string piece = raw_.substr(0, n);
            raw_.erase(0, n);
            left_ -= n;
            return piece;
        }
    }

    std::string rest() {
        std::string out;
        while (auto piece = next()) {
            out += *piece;
        }
        return out;
    }

    // Whether no byte and no end arrives for a moment (the connection is idle and open).
    bool idle(std::chrono::milliseconds moment) {
        if (chunked_ && left_ == 0 && afterChunk_ && raw_.starts_with("\r\n")) {
            raw_.erase(0, 2);
            afterChunk_ = false;
        }
        if (!raw_.empty()) {
            return false;
        }
        pollfd wait{fd_, POLLIN, 0};
        return ::poll(&wait, 1, static_cast<int>(moment.count())) == 0;
    }

    void leave() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

    Headers headers;

private:
    void fill(std::chrono::milliseconds limit) {
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(limit.count())) <= 0) {
            throw std::runtime_error("the service sent nothing in time");
        }
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            throw std::runtime_error("the service closed the connection mid-answer");
        }
        raw_.append(buffer, static_cast<std::size_t>(n));
    }

    int fd_ = -1;
    std::string raw_;
    bool chunked_ = false;
    bool afterChunk_ = false;
    bool ended_ = false;
    std::uint64_t left_ = 0;
};

// The data of each whole event in the stream text, in order.
std::vector<std::string> eventData(const std::string& stream) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = stream.find("\n\n", at)) != std::string::npos; at = end + 2) {
        const std::string event = stream.substr(at, end - at);
        if (event.starts_with("data: ")) {
            out.push_back(event.substr(6));
        }
    }
    return out;
}

std::string typeOf(const std::string& data) {
    if (data == "[DONE]") {
        return data;
    }
    return *OrderedJSON::parse(std::string_view(data)).member("type")->stringValue();
}

std::vector<std::string> typesOf(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const auto& data : events) {
        out.push_back(typeOf(data));
    }
    return out;
}

std::string turnBody(const std::string& text, const std::optional<std::string>& chatId = std::nullopt) {
    const OrderedJSON::Array parts{OrderedJSON::Object{{"text", text}, {"type", "text"}}};
    OrderedJSON::Object body;
    if (chatId) {
        body.setValue("chatId", *chatId);
    }
    body.setValue("messages",
                  OrderedJSON::Array{OrderedJSON::Object{
                      {"id", "0b5e2c1e-43a0-4d39-a0f4-5b4a2f1d9e7c"}, {"parts", parts}, {"role", "user"}}});
    body.setValue("mode", "plan");
    body.setValue("model", "local-model");
    body.setValue("path", "/chat");
    return OrderedJSON::text(body, 0);
}

struct AssistantTest : ::testing::Test {
    TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    std::string token;

    void SetUp() override {
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        start({});
    }

    void start(LocalService::Options options) {
        options.folder = folder.path();
        // The scripts' pauses shrink to a few milliseconds: order and holding are what is tested.
        options.assistantPauseScale = 0.02;
        // The account's AI switch is on: the turns themselves are what is tested here.
        options.aiFeaturesEnabled = true;
        service = std::make_unique<LocalService>(std::move(options));
        token = service->issueSignIn().first;
    }

    Headers turnHeaders() const {
        return {{"Authorization", "Bearer " + token},
                {"Content-Type", "application/json"},
                {"Accept", "text/event-stream"},
                {"X-Trace-ID", "trace-1"}};
    }

    std::unique_ptr<PlainHTTP> postTurn(const std::string& body, const Headers& headers) {
        auto client = std::make_unique<PlainHTTP>(service->webURL());
        client->send("POST", "/api/assistant", headers, body);
        return client;
    }

    // A whole turn: its status and the data of its events.
    std::pair<int, std::vector<std::string>> play(const std::string& body) {
        auto client = postTurn(body, turnHeaders());
        const int status = client->head();
        return {status, eventData(client->rest())};
    }

    OrderedJSON finishMetadata(const std::vector<std::string>& events) {
        for (const auto& data : events) {
            if (typeOf(data) == "finish") {
                return *OrderedJSON::parse(std::string_view(data)).member("messageMetadata");
            }
        }
        return {};
    }

    std::vector<LocalServiceEntry> turnEntries(Kind kind) const {
        std::vector<LocalServiceEntry> out;
        for (const auto& entry : service->entries(kind)) {
            if (entry.path == "/api/assistant") {
                out.push_back(entry);
            }
        }
        return out;
    }
};

TEST_F(AssistantTest, AWordOfTheUserTextPicksTheScriptAndItsEventsArriveInOrder) {
    const std::vector<std::string> opening{"start", "start-step"};
    const std::vector<std::string> closing{"finish-step", "finish", "[DONE]"};
    const struct {
        const char* text;
        const char* script;
        std::vector<std::string> middle;
    } cases[] = {
        {"How do I catch the golden hour?",
         "links",
         {"text-start", "text-delta", "text-delta", "text-delta", "text-delta", "text-delta", "text-delta",
          "text-end"}},
        {"Think it through: REASONING, please",
         "reasoning",
         {"reasoning-start", "reasoning-delta", "reasoning-delta", "reasoning-delta", "reasoning-end",
          "text-start", "text-delta", "text-delta", "text-end"}},
        {"Make a picture of the shore",
         "picture",
         {"text-start", "text-delta", "text-end", "tool-input-start", "tool-input-delta", "tool-input-delta",
          "tool-input-available", "tool-output-available", "finish-step", "start-step", "text-start",
          "text-delta", "text-end"}},
        {"Ask me questions first",
         "questions",
         {"text-start", "text-delta", "text-end", "tool-input-start", "tool-input-delta",
          "tool-input-available"}},
        {"Which photos do I have?",
         "photos",
         {"tool-input-start", "tool-input-available", "tool-output-available", "finish-step", "start-step",
          "text-start", "text-delta", "text-end"}},
    };
    std::int64_t credits = -1;
    for (const auto& turn : cases) {
        SCOPED_TRACE(turn.text);
        const auto [status, events] = play(turnBody(turn.text));
        ASSERT_EQ(status, 200);
        std::vector<std::string> expected = opening;
        expected.insert(expected.end(), turn.middle.begin(), turn.middle.end());
        expected.insert(expected.end(), closing.begin(), closing.end());
        EXPECT_EQ(typesOf(events), expected);

        // Each finish names its new chat and one credit less than the turn before.
        const OrderedJSON metadata = finishMetadata(events);
        const std::string chatId = *metadata.member("chatId")->stringValue();
        const auto chats = service->assistantChats();
        ASSERT_FALSE(chats.empty());
        EXPECT_EQ(chats.back().id, chatId);
        EXPECT_EQ(*metadata.member("mode")->stringValue(), "plan");
        const auto left = static_cast<std::int64_t>(*metadata.member("creditsRemaining")->numberValue());
        if (credits >= 0) {
            EXPECT_EQ(left, credits - 1);
        }
        credits = left;
        EXPECT_EQ(turnEntries(Kind::request).back().operation, std::string("assistant ") + turn.script);
    }
}

TEST_F(AssistantTest, AScriptSetByTheTestWinsOverTheWordsOfTheText) {
    service->scriptAssistant("error");
    const auto [status, events] = play(turnBody("Make a picture"));
    ASSERT_EQ(status, 200);
    // The error chunk ends the turn: no finish and no end marker follow it.
    EXPECT_EQ(typesOf(events), (std::vector<std::string>{"start", "start-step", "text-start", "text-delta",
                                                         "text-delta", "error"}));
    const OrderedJSON error = OrderedJSON::parse(std::string_view(events.back()));
    const OrderedJSON text = OrderedJSON::parse(std::string_view(*error.member("errorText")->stringValue()));
    EXPECT_EQ(*text.member("reason")->stringValue(), "provider_unavailable");

    service->scriptAssistant(std::nullopt);
    const auto types = typesOf(play(turnBody("Make a picture")).second);
    EXPECT_NE(std::find(types.begin(), types.end(), "tool-output-available"), types.end());
    EXPECT_EQ(turnEntries(Kind::request).back().operation, "assistant picture");
}

TEST_F(AssistantTest, APauseOfOneTurnHoldsNeitherTheServiceNorItsOtherRequests) {
    service->holdAssistantPauses();
    auto client = postTurn(turnBody("Tell me about light"), turnHeaders());
    ASSERT_EQ(client->head(), 200);
    // What comes before the script's first pause arrives; then the turn waits there.
    std::string received;
    while (eventData(received).size() < 3) {
        received += client->next().value();
    }
    EXPECT_EQ(typesOf(eventData(received)), (std::vector<std::string>{"start", "start-step", "text-start"}));

    PlainHTTP other(service->apiURL());
    other.send("GET", "/api/v1/app/version", {});
    EXPECT_EQ(other.head(), 200);
    EXPECT_NE(other.rest().find("0.0.0-local"), std::string::npos);
    EXPECT_TRUE(client->idle(5ms)) << "the held turn went on";

    service->releaseAssistantPauses();
    received += client->rest();
    const auto types = typesOf(eventData(received));
    ASSERT_EQ(types.size(), 13u);
    EXPECT_EQ(types[3], "text-delta");
    EXPECT_EQ(types.back(), "[DONE]");
}

TEST_F(AssistantTest, HeldPausesAreLetOnOneAtATimeAndTheRestAtOnce) {
    service->holdAssistantPauses();
    // One let on before the turn reaches it passes when it is reached.
    service->releaseAssistantPause();
    auto client = postTurn(turnBody("Tell me about light"), turnHeaders());
    ASSERT_EQ(client->head(), 200);
    std::string received;
    const auto arrived = [&](std::size_t count) {
        while (eventData(received).size() < count) {
            received += client->next().value();
        }
        return eventData(received).size();
    };
    EXPECT_EQ(arrived(4), 4u);
    EXPECT_TRUE(client->idle(5ms)) << "the second pause was passed";
    service->releaseAssistantPause();
    EXPECT_EQ(arrived(5), 5u);
    EXPECT_TRUE(client->idle(5ms)) << "the third pause was passed";
    EXPECT_EQ(typesOf(eventData(received))[4], "text-delta");

    service->releaseAssistantPauses();
    received += client->rest();
    EXPECT_EQ(typesOf(eventData(received)).back(), "[DONE]");
    // The hold is over: a later turn streams through.
    const auto [status, events] = play(turnBody("Tell me about light"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(typesOf(events).back(), "[DONE]");
}

TEST_F(AssistantTest, ATurnWithoutAValidBearerOrEventStreamIsRefused) {
    const struct {
        const char* name;
        Headers headers;
        int status;
        const char* text;
    } cases[] = {
        {"no bearer", {{"Accept", "text/event-stream"}}, 401, "unauthorized"},
        {"a wrong bearer",
         {{"Authorization", "Bearer wrong"}, {"Accept", "text/event-stream"}},
         401,
         "unauthorized"},
        {"a token without Bearer",
         {{"Authorization", token}, {"Accept", "text/event-stream"}},
         401,
         "unauthorized"},
        {"no event stream accepted",
         {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}},
         406,
         "text/event-stream"},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        auto client = postTurn(turnBody("hello"), refusal.headers);
        EXPECT_EQ(client->head(), refusal.status);
        EXPECT_NE(client->rest().find(refusal.text), std::string::npos);
    }
    EXPECT_TRUE(service->assistantChats().empty());
}

TEST_F(AssistantTest, AMalformedTurnRequestIsRefusedWithWhatIsWrong) {
    const std::string message = R"({"id":"m1","parts":[{"text":"hello","type":"text"}],"role":"user"})";
    const struct {
        const char* body;
        const char* says;
    } cases[] = {
        {"not json", "is not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"messages":[MSG],"path":"/chat"})", "has no \"model\""},
        {R"({"messages":[MSG],"model":7,"path":"/chat"})", "\"model\" is not a string"},
        {R"({"model":"m","path":"/chat"})", "has no \"messages\""},
        {R"({"messages":[],"model":"m","path":"/chat"})", "\"messages\" is not a list holding"},
        {R"({"messages":[MSG],"mode":"sketch","model":"m","path":"/chat"})", "\"mode\" is \"sketch\""},
        {R"({"effort":"extreme","messages":[MSG],"model":"m","path":"/chat"})", "\"effort\" is \"extreme\""},
        {R"({"chatId":null,"messages":[MSG],"model":"m","path":"/chat"})", "\"chatId\" is null"},
        {R"({"chatId":"","messages":[MSG],"model":"m","path":"/chat"})", "\"chatId\" is empty"},
        {R"({"messages":[MSG],"model":"m","path":"/chat","skillIds":[1,2.5]})", "\"skillIds\" is not a list"},
        {R"({"attachmentIds":[3],"messages":[MSG],"model":"m","path":"/chat"})",
         "\"attachmentIds\" is not a list"},
        {R"({"location":{"latitude":90.5,"longitude":0},"messages":[MSG],"model":"m","path":"/chat"})",
         "\"location\" needs"},
        {R"({"messages":[{"id":"m1","role":"tool","parts":[]}],"model":"m","path":"/chat"})",
         "needs a string \"id\""},
        {R"({"messages":[{"id":"m1","role":"user","parts":[{"text":"x"}]}],"model":"m","path":"/chat"})",
         "with a string \"type\""},
        {R"({"messages":[{"id":"m1","role":"assistant","parts":[]}],"model":"m","path":"/chat"})",
         "last message of the turn request is not the user's"},
        {R"({"chatId":"chat-unknown","messages":[MSG],"model":"m","path":"/chat"})", "No chat has the id"},
    };
    for (const auto& malformed : cases) {
        std::string body = malformed.body;
        if (const auto at = body.find("MSG"); at != std::string::npos) {
            body.replace(at, 3, message);
        }
        SCOPED_TRACE(body);
        auto client = postTurn(body, turnHeaders());
        const int status = client->head();
        EXPECT_EQ(status, std::string(malformed.says) == "No chat has the id" ? 404 : 400);
        const OrderedJSON answer = OrderedJSON::parse(std::string_view(client->rest()));
        const std::string text = *answer.member("error")->stringValue();
        EXPECT_NE(text.find(malformed.says), std::string::npos) << text;
    }
    // A well-formed request with every optional key passes.
    const auto [status, events] = play(
        R"({"attachmentIds":["a"],"effort":"high","imageModel":"x","location":{"accuracyMeters":5,"latitude":90,)"
        R"("longitude":-180},"messages":[)" +
        message + R"(],"mode":"edit","model":"m","path":"/chat","skillIds":[1,2]})");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(typesOf(events).back(), "[DONE]");
}

TEST_F(AssistantTest, ARefusedTurnIs402InsufficientCreditsAndMakesNoChat) {
    service->scriptAssistant("credits");
    auto client = postTurn(turnBody("hello"), turnHeaders());
    EXPECT_EQ(client->head(), 402);
    const OrderedJSON body = OrderedJSON::parse(std::string_view(client->rest()));
    EXPECT_EQ(*body.member("reason")->stringValue(), "insufficient_credits");
    EXPECT_TRUE(service->assistantChats().empty());
    EXPECT_EQ(turnEntries(Kind::request).back().status, 402);
}

TEST_F(AssistantTest, AFinishWithTheBodyHeldOpenStaysOpenUntilTheClientLeaves) {
    service->scriptAssistant("hold");
    auto client = postTurn(turnBody("hello"), turnHeaders());
    ASSERT_EQ(client->head(), 200);
    std::string received;
    while (received.find("\"type\":\"finish\"") == std::string::npos) {
        received += client->next().value();
    }
    EXPECT_EQ(typesOf(eventData(received)).back(), "finish");
    EXPECT_TRUE(client->idle(5ms));
    EXPECT_TRUE(turnEntries(Kind::disconnect).empty());

    const std::uint64_t connection = turnEntries(Kind::request).back().connectionID;
    client->leave();
    ASSERT_TRUE(service->waitFor(
        [&](const std::vector<LocalServiceEntry>& journal) {
            return std::any_of(journal.begin(), journal.end(),
                               [](const LocalServiceEntry& e) { return e.kind == Kind::disconnect; });
        },
        5s));
    const auto left = turnEntries(Kind::disconnect);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].connectionID, connection);
    EXPECT_EQ(left[0].operation, "assistant hold");
    EXPECT_EQ(left[0].name, service->assistantChats().back().id);
    EXPECT_NE(readText(service->journalPath()).find("\"kind\":\"disconnect\""), std::string::npos);
}

TEST_F(AssistantTest, AClientLeavingAFinishedTurnIsNoDisconnect) {
    play(turnBody("hello"));
    PlainHTTP other(service->apiURL());
    other.send("GET", "/api/v1/app/version", {});
    other.head();
    other.rest();
    EXPECT_TRUE(turnEntries(Kind::disconnect).empty());
}

TEST_F(AssistantTest, EachTurnIsKeptInItsChatAndJournalledWithItsBodyAsSent) {
    const std::string first = turnBody("Golden hour tips for the coast");
    const auto [status, events] = play(first);
    ASSERT_EQ(status, 200);
    const std::string chatId = *finishMetadata(events).member("chatId")->stringValue();
    const std::string second = turnBody("And the reasoning behind it?", chatId);
    play(second);

    const auto chats = service->assistantChats();
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].id, chatId);
    EXPECT_EQ(chats[0].title, "Golden hour tips for the coast");
    const OrderedJSON messages = OrderedJSON::parse(std::string_view(chats[0].messages));
    ASSERT_EQ(messages.arrayValue()->size(), 4u);
    const auto& reply = (*messages.arrayValue())[1];
    EXPECT_EQ(*reply.member("role")->stringValue(), "assistant");
    // The reply holds the text its deltas made, and the metadata of its finish.
    const auto& parts = *reply.member("parts")->arrayValue();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(*parts[0].member("type")->stringValue(), "step-start");
    const std::string text = *parts[1].member("text")->stringValue();
    EXPECT_TRUE(text.starts_with("## Golden hour\n\n")) << text;
    EXPECT_TRUE(text.ends_with("You asked: “Golden hour tips for the coast”")) << text;
    EXPECT_EQ(*reply.member("metadata")->member("chatId")->stringValue(), chatId);
    const auto& thought = *(*messages.arrayValue())[3].member("parts")->arrayValue();
    EXPECT_EQ(*thought[1].member("type")->stringValue(), "reasoning");

    const auto requests = turnEntries(Kind::request);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, first);
    EXPECT_EQ(requests[1].body, second);
}

TEST_F(AssistantTest, TheLargeTurnIsTwentyMebibytesOfSmallDeltasKeptWholeInItsChat) {
    auto client = postTurn(turnBody("a large turn"), turnHeaders());
    ASSERT_EQ(client->head(), 200);
    const std::string stream = client->rest();
    EXPECT_GE(stream.size(), 20u * 1024 * 1024);
    const auto events = eventData(stream);
    std::string text;
    std::size_t deltas = 0;
    for (const auto& data : events) {
        if (typeOf(data) == "text-delta") {
            const std::string delta =
                *OrderedJSON::parse(std::string_view(data)).member("delta")->stringValue();
            EXPECT_LE(delta.size(), 16u);
            text += delta;
            ++deltas;
        }
    }
    EXPECT_GT(deltas, 200000u);
    EXPECT_EQ(events.size(), deltas + 7);
    EXPECT_TRUE(text.starts_with("word 1 word 2 word 3 ")) << text.substr(0, 40);
    const auto chats = service->assistantChats();
    ASSERT_EQ(chats.size(), 1u);
    const OrderedJSON messages = OrderedJSON::parse(std::string_view(chats[0].messages));
    const auto& parts = *(*messages.arrayValue())[1].member("parts")->arrayValue();
    EXPECT_EQ(*parts[1].member("text")->stringValue(), text);
}

TEST_F(AssistantTest, ThePictureToolNamesPicturesTheServiceServes) {
    const auto [status, events] = play(turnBody("A picture please"));
    ASSERT_EQ(status, 200);
    OrderedJSON output;
    for (const auto& data : events) {
        if (typeOf(data) == "tool-output-available") {
            output = *OrderedJSON::parse(std::string_view(data)).member("output");
        }
    }
    ASSERT_TRUE(output.objectValue());
    EXPECT_EQ(output.member("success")->boolValue(), true);
    EXPECT_GT(*output.member("messageId")->numberValue(), 0);
    for (const auto& [url, width, height] : {std::tuple{"imageUrl", "imageWidth", "imageHeight"},
                                             std::tuple{"sourceUrl", "sourceWidth", "sourceHeight"}}) {
        const std::string address = *output.member(url)->stringValue();
        ASSERT_TRUE(address.starts_with(service->webURL() + "/media/assistant/pictures/")) << address;
        PlainHTTP client(service->webURL());
        client.send("GET", address.substr(service->webURL().size()), {});
        ASSERT_EQ(client.head(), 200);
        EXPECT_EQ(client.header("Content-Type"), "image/jpeg");
        writeText(folder / "picture.jpg", client.rest());
        const auto size = ImageSource::pixelSize(folder / "picture.jpg");
        ASSERT_TRUE(size);
        EXPECT_EQ(static_cast<double>(size->first), *output.member(width)->numberValue());
        EXPECT_EQ(static_cast<double>(size->second), *output.member(height)->numberValue());
    }
}

TEST_F(AssistantTest, ThePhotosScriptFindsThePhotosTheServiceHoldsAndLinksTheFirstPage) {
    service.reset();
    LocalService::Options options;
    // On the folder of the service before, which would go on unseeded.
    options.fresh = true;
    options.seeded = true;
    start(options);
    const auto [status, events] = play(turnBody("my photos"));
    ASSERT_EQ(status, 200);
    std::string text;
    std::optional<OrderedJSON> output;
    for (const auto& data : events) {
        if (typeOf(data) == "text-delta") {
            text += *OrderedJSON::parse(std::string_view(data)).member("delta")->stringValue();
        }
        if (typeOf(data) == "tool-output-available") {
            output = *OrderedJSON::parse(std::string_view(data)).member("output");
        }
    }
    ASSERT_TRUE(output);
    const OrderedJSON* entities = output->member("entities");
    ASSERT_TRUE(entities && entities->arrayValue());
    ASSERT_GE(entities->arrayValue()->size(), 2u);
    // Every photo's pictures are the service's own, and it serves them.
    for (const OrderedJSON& entity : *entities->arrayValue()) {
        EXPECT_EQ(*entity.member("kind")->stringValue(), "photo");
        for (const char* picture : {"thumbnail", "original"}) {
            const std::string url = *entity.member(picture)->member("url")->stringValue();
            SCOPED_TRACE(url);
            ASSERT_TRUE(url.starts_with(service->webURL()));
            PlainHTTP client(service->webURL());
            client.send("GET", url.substr(service->webURL().size()), {});
            EXPECT_EQ(client.head(), 200);
            EXPECT_EQ(client.header("Content-Type"), "image/jpeg");
            client.rest();
        }
    }
    // The words name the first photo once, linked to its page of the user's own on the web host.
    const OrderedJSON& first = entities->arrayValue()->front();
    const std::string page = service->webURL() + "/users/" + service->slug() + "/images/" +
                             std::to_string(static_cast<std::int64_t>(*first.member("id")->numberValue()));
    EXPECT_NE(text.find("[" + *first.member("name")->stringValue() + "](" + page + ")"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("!["), std::string::npos) << text;
}

std::string multipart(const std::string& boundary, const std::string& field, const std::string& filename,
                      const std::string& type, const std::string& bytes) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
           filename + "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
}

TEST_F(AssistantTest, AnAttachmentIsAnsweredWithItsRecordAndJournalledByteExact) {
    // Every byte value, and what looks like a boundary's start, inside the file.
    std::string bytes;
    for (int round = 0; round < 40; ++round) {
        for (int value = 0; value < 256; ++value) {
            bytes += static_cast<char>(value);
        }
    }
    bytes += "\r\n--KorvaneBoundary-1\r\n";
    const std::string boundary = "KorvaneBoundary-2F0C6B1A-7D1E-4C55-9A64-0E8E5D8A3C11";
    PlainHTTP client(service->apiURL());
    client.send(
        "POST", "/api/v1/ai/assistant/attachments",
        {{"Authorization", "Bearer " + token}, {"Content-Type", "multipart/form-data; boundary=" + boundary}},
        multipart(boundary, "file", "IMG_1.png", "image/png", bytes));
    ASSERT_EQ(client.head(), 200);
    const OrderedJSON answer = OrderedJSON::parse(std::string_view(client.rest()));
    const OrderedJSON& record = *answer.member("data");
    EXPECT_EQ(*record.member("filename")->stringValue(), "IMG_1.png");
    EXPECT_EQ(*record.member("mediaType")->stringValue(), "image/png");
    EXPECT_EQ(*record.member("sizeBytes")->numberValue(), static_cast<double>(bytes.size()));
    ASSERT_FALSE(record.member("id")->stringValue()->empty());

    const auto landed = service->entries(Kind::attachment);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].name, "IMG_1.png");
    EXPECT_EQ(landed[0].size, bytes.size());
    EXPECT_EQ(landed[0].digest, Crypto::hexString(Crypto::sha256(bytes)));
    EXPECT_EQ(readText(landed[0].storedPath), bytes);

    // The record's address serves the same bytes.
    const std::string url = *record.member("url")->stringValue();
    PlainHTTP fetch(service->apiURL());
    fetch.send("GET", url.substr(service->apiURL().size()), {});
    ASSERT_EQ(fetch.head(), 200);
    EXPECT_EQ(fetch.header("Content-Type"), "image/png");
    EXPECT_EQ(fetch.rest(), bytes);
}

TEST_F(AssistantTest, AnAttachmentTheServiceCannotTakeIsRefused) {
    const std::string boundary = "b0undary";
    const std::string type = "multipart/form-data; boundary=" + boundary;
    const struct {
        const char* name;
        std::string authorization;
        std::string contentType;
        std::string body;
        int status;
    } cases[] = {
        {"a wrong bearer", "Bearer wrong", type, multipart(boundary, "file", "a.png", "image/png", "x"), 401},
        {"no file field", "Bearer " + token, type, multipart(boundary, "picture", "a.png", "image/png", "x"),
         400},
        {"not multipart", "Bearer " + token, "application/json", "{}", 400},
        {"a type it does not take", "Bearer " + token, type,
         multipart(boundary, "file", "a.heic", "image/heic", "x"), 415},
        {"over the limit of its type", "Bearer " + token, type,
         multipart(boundary, "file", "a.png", "image/png", std::string(10485761, 'x')), 413},
        {"an empty file", "Bearer " + token, type, multipart(boundary, "file", "a.png", "image/png", ""),
         400},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        PlainHTTP client(service->apiURL());
        client.send("POST", "/api/v1/ai/assistant/attachments",
                    {{"Authorization", refusal.authorization}, {"Content-Type", refusal.contentType}},
                    refusal.body);
        EXPECT_EQ(client.head(), refusal.status);
        client.rest();
    }
    EXPECT_TRUE(service->entries(Kind::attachment).empty());
}

// As a hostile server: a turn naming a row of the hostile replies streams that row (the newest
// name in the body wins: the earlier come along as the chat's history), any other turn plays its
// script, and every picture is the bomb, whatever it names.
TEST_F(AssistantTest, AsAHostileServerATurnNamingAHostileReplyStreamsItAndEveryPictureIsTheBomb) {
    const std::string bomb = std::string("\x89PNG\r\n\x1a\n", 8) + "a bomb of a picture";
    service.reset();
    start({.hostileReplies = true, .hostilePicture = bomb});

    const auto [status, events] = play(turnBody("First aReplyFlood, now aNearLimitDelta"));
    ASSERT_EQ(status, 200);
    EXPECT_EQ(typesOf(events), (std::vector<std::string>{"start", "text-start", "text-delta", "finish"}));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_GT(events[2].size(), 15u * 1024 * 1024);
    // Each turn's reply is a message of its own.
    EXPECT_NE(events[0].find(R"("messageId":"hostile-)"), std::string::npos) << events[0];
    EXPECT_EQ(turnEntries(Kind::request).back().operation, "hostile aNearLimitDelta");
    // A client that leaves the stream is journalled as leaving it.
    {
        auto client = postTurn(turnBody("aReplyFlood"), turnHeaders());
        ASSERT_EQ(client->head(), 200);
        ASSERT_TRUE(client->next());
    }
    EXPECT_TRUE(service->waitFor([&](const auto&) { return !turnEntries(Kind::disconnect).empty(); }, 10s));
    EXPECT_EQ(turnEntries(Kind::disconnect).front().operation, "hostile aReplyFlood");

    EXPECT_EQ(turnEntries(Kind::request).size(), 2u);
    const auto ordinary = typesOf(play(turnBody("Make a picture")).second);
    EXPECT_NE(std::find(ordinary.begin(), ordinary.end(), "tool-output-available"), ordinary.end());

    for (const char* path : {"/tiles/3/4/2.png", "/media/photos/1/thumbnail", "/media/profile/avatar-1.jpg",
                             "/media/assistant/pictures/1.png", "/spots-media/1.jpg"}) {
        SCOPED_TRACE(path);
        PlainHTTP client(service->webURL());
        client.send("GET", path, {});
        EXPECT_EQ(client.head(), 200);
        EXPECT_EQ(client.header("Content-Type"), "image/png");
        EXPECT_EQ(client.rest(), bomb);
    }
}

// As a hostile server whose pictures never end: every picture is an answer that gives no length
// and goes on past anything a client would take.
TEST_F(AssistantTest, AsAHostileServerEveryPictureIsAnAnswerWithoutLengthOrEnd) {
    service.reset();
    start({.hostilePictureType = "image/jpeg", .hostilePictureEndless = true});
    for (const char* path : {"/tiles/3/4/2.png", "/media/photos/1/thumbnail", "/spots-media/1.jpg"}) {
        SCOPED_TRACE(path);
        PlainHTTP client(service->webURL());
        client.send("GET", path, {});
        EXPECT_EQ(client.head(), 200);
        EXPECT_EQ(client.header("Content-Type"), "image/jpeg");
        EXPECT_EQ(client.header("Content-Length"), "");
        std::size_t read = 0;
        while (read < (std::size_t{32} << 20)) {
            const std::optional<std::string> chunk = client.next();
            ASSERT_TRUE(chunk) << "the answer ended after " << read << " bytes";
            read += chunk->size();
        }
    }
}

} // namespace
} // namespace korvane::testing
