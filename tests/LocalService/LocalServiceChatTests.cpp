// The local service's answers to the assistant's GraphQL operations, sent as the application sends
// them (the generated operations' documents and variables) and read back with the generated types,
// so that an answer of another shape fails here: the chats its turns stored, their paging, titles,
// renames and deletes, the credits the turns use up, the catalog, the photo cards, and the AI switch
// that keeps turns out while it is off.
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/operations/mutations/DeleteAssistantChatMutation.h"
#include "KorvaneGraphQL/operations/mutations/RenameAssistantChatMutation.h"
#include "KorvaneGraphQL/operations/mutations/UpdateMemoryPreferencesMutation.h"
#include "KorvaneGraphQL/operations/mutations/UpdatePreferencesMutation.h"
#include "KorvaneGraphQL/operations/queries/AssistantAiSkillsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantChatListQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantChatQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantCreditsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantImageModelsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantModelsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantPhotoCardQuery.h"
#include "KorvaneGraphQL/operations/queries/PreferencesQuery.h"
#include "KorvaneGraphQL/operations/queries/UserMemoryQuery.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace korvane::testing {
namespace {

namespace API = KorvaneAPI;

// What exchange hands back: the status code and the body with any chunked framing already taken
// off. The answer's headers are not kept.
struct Answer {
    int status = 0;
    std::string body;
};

// One request on a connection of its own, the answer read until the service closes it.
Answer exchange(const std::string& baseURL, const std::string& target,
                const std::vector<std::string>& headers, const std::string& body) {
    // The port is what follows the last colon, so a base URL ending in ":8123" gives 8123. A URL
    // without a port would leave the scheme's colon as the last one, and stoi would throw on the
    // slashes after it.
    const int port = std::stoi(baseURL.substr(baseURL.rfind(':') + 1));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The connection goes to the loopback address whatever host the base URL names; only its port
    // is used.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot connect to the local service");
    }
    // "Connection: close" is what ends the read loop below. On a connection kept open, the loop
    // would wait out its poll after the last byte and report a failure.
    std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const std::string& header : headers) {
        request += header + "\r\n";
    }
    // The length is counted in bytes, as HTTP wants it: a curly quote in a title counts as the
    // three bytes of its UTF-8 form, not as one character.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string raw;
    bool failed = false;
    // One send may take only part of the request, so the loop goes on from the byte after the last
    // one taken. MSG_NOSIGNAL turns a connection closed by the service into an error here, where
    // SIGPIPE would end the whole test program.
    for (std::size_t sent = 0; sent < request.size() && !failed;) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        failed = n <= 0;
        sent += failed ? 0 : static_cast<std::size_t>(n);
    }
    while (!failed) {
        pollfd wait{fd, POLLIN, 0};
        // The ten seconds are for each wait, not for the whole answer: a streamed turn may last
        // longer as long as bytes keep arriving, while a silent service fails the test and does
        // not hang it.
        if (::poll(&wait, 1, 10000) <= 0) {
            failed = true;
            break;
        }
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::size_t end = raw.find("\r\n\r\n");
    if (failed || end == std::string::npos) {
        throw std::runtime_error("the local service did not answer");
    }
    // The status line starts with "HTTP/1.1 ", nine characters, so the three from index 9 are the
    // code, "200" for example. The body starts four bytes past the end of the headers, after the
    // blank line.
    Answer answer{std::stoi(raw.substr(9, 3)), raw.substr(end + 4)};
    // Only the head is searched, so a body that happens to contain these words is not taken for a
    // chunked one.
    if (raw.substr(0, end).find("Transfer-Encoding: chunked") != std::string::npos) {
        std::string whole;
        // Each chunk is a size in hexadecimal, a line break, that many bytes and another line
        // break; size 0 ends the body. In "5\r\nhello\r\n0\r\n\r\n" the first break is at 1, the
        // data starts at 3, and the next size is read at 1 + 2 + 5 + 2 = 10. A body that stops
        // right after a chunk's data, with no zero chunk, makes substr or stoul throw, so a
        // cut-off stream is not taken for a short answer.
        for (std::size_t at = 0;;) {
            const std::size_t line = answer.body.find("\r\n", at);
            const std::size_t size = std::stoul(answer.body.substr(at, line - at), nullptr, 16);
            if (size == 0) {
                break;
            }
            whole += answer.body.substr(line + 2, size);
            at = line + 2 + size + 2;
        }
        answer.body = std::move(whole);
    }
    return answer;
}

// The body of a turn with one user message. Without a chat id the key is left out altogether, and
// the service begins a new chat; with one, the turn goes on in that chat. The message id is the
// same in every turn, so tests tell chats apart by the id the service answers with.
std::string turnBody(const std::string& text, const std::optional<std::string>& chatId = std::nullopt) {
    const OrderedJSON::Array parts{OrderedJSON::Object{{"text", text}, {"type", "text"}}};
    OrderedJSON::Object body;
    if (chatId) {
        body.setValue("chatId", *chatId);
    }
    body.setValue("messages",
                  OrderedJSON::Array{OrderedJSON::Object{
                      {"id", "0b5e2c1e-43a0-4d39-a0f4-5b4a2f1d9e7c"}, {"parts", parts}, {"role", "user"}}});
    body.setValue("model", "gpt-5.5");
    body.setValue("path", "/journeys/7");
    return OrderedJSON::text(body, 0);
}

// The service is not started by the fixture, because each test picks its own options: a test calls
// start first, and the helpers below use the service and token it sets. Members are destroyed in
// reverse order, so the service is gone before its folder is removed.
struct ChatAnswersTest : ::testing::Test {
    TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    std::string token;

    // A skip in SetUp keeps the test body from running, so start is not reached where the service
    // cannot run.
    void SetUp() override {
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
    }

    // The folder and the pause scale are set here over anything the caller passed. The token comes
    // last, since only a running service can issue it.
    void start(LocalService::Options options) {
        options.folder = folder.path();
        options.assistantPauseScale = 0.02;
        service = std::make_unique<LocalService>(std::move(options));
        token = service->issueSignIn().first;
    }

    // The operation sent as the application's client sends it; the raw answer.
    template <class Op> OrderedJSON send(const Op& op) {
        // The envelope is put together by hand: writeString adds the quoted, escaped text to the
        // end of the body, and the variables key appears only when the operation has variables.
        std::string body = "{\"operationName\":";
        OrderedJSON::writeString(Op::operationName, body);
        body += ",\"query\":";
        OrderedJSON::writeString(Op::operationDocument().queryText(), body);
        if (auto variables = op.variablesJSON()) {
            body += ",\"variables\":" + variables->compactJSONString();
        }
        body += "}";
        const Answer answer =
            exchange(service->apiURL(), "/api/v2/graphql",
                     {"Authorization: Bearer " + token, "Content-Type: application/json"}, body);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that returns one. A GraphQL refusal also comes with status 200, its errors
        // in the body, which is how the refused rename below can be sent through here.
        EXPECT_EQ(answer.status, 200) << answer.body;
        return OrderedJSON::parse(std::string_view(answer.body));
    }

    // The answer's data read with the operation's generated type: a shape it cannot read throws.
    template <class Op> typename Op::Data ask(const Op& op) {
        const OrderedJSON answer = send(op);
        // This points into answer, which therefore has to stay a named local until the data has
        // been written out again below.
        const OrderedJSON* data = answer.member("data");
        if (!data || data->isNull()) {
            throw std::runtime_error("no data in " + OrderedJSON::text(answer, 0));
        }
        return Op::decodeData(JSONValue::fromJSONData(OrderedJSON::text(*data, 0)));
    }

    // A whole turn: its status and the body as it came.
    Answer turn(const std::string& body) {
        // The status is left for the caller to judge, since a refused turn is an answer some tests
        // want. Turns go to the web URL, the GraphQL operations to the API one.
        return exchange(
            service->webURL(), "/api/assistant",
            {"Authorization: Bearer " + token, "Content-Type: application/json", "Accept: text/event-stream"},
            body);
    }

    // The chat a streamed turn was kept in, read from its finish.
    std::string chatOf(const Answer& streamed) {
        // The closing quote after finish is part of the search, so an event whose type merely
        // begins with that word does not match. Starting at the brace leaves out whatever precedes
        // the JSON on its line, and the cut at the newline leaves out the events after it.
        const std::size_t finish = streamed.body.find("{\"type\":\"finish\"");
        if (finish == std::string::npos) {
            throw std::runtime_error("no finish in the turn: " + streamed.body.substr(0, 400));
        }
        const std::string data = streamed.body.substr(finish, streamed.body.find('\n', finish) - finish);
        return *OrderedJSON::parse(std::string_view(data))
                    .member("messageMetadata")
                    ->member("chatId")
                    ->stringValue();
    }

    // Plays a turn that must succeed and returns its chat's id: a new one when none was given, or,
    // for a turn that goes on with a chat, the id to compare with the one passed in.
    std::string playTurn(const std::string& text, const std::optional<std::string>& chatId = std::nullopt) {
        const Answer streamed = turn(turnBody(text, chatId));
        EXPECT_EQ(streamed.status, 200) << streamed.body;
        return chatOf(streamed);
    }

    // The titles of one page in the order the service lists them, which makes the lists below
    // checks of order as well as of content. Pages count from 1.
    std::vector<std::string> titles(int page, int pageSize) {
        std::vector<std::string> out;
        for (const auto& edge :
             ask(API::AssistantChatListQuery(API::InputPagination{.page = page, .pageSize = pageSize}))
                 .me()
                 .assistantChats()
                 .edges()) {
            out.push_back(edge.title());
        }
        return out;
    }
};

TEST_F(ChatAnswersTest, EveryOperationIsAnsweredInTheShapeTheGeneratedTypesRead) {
    // The seeded library supplies the photo with id 1 whose card is asked for below, and the AI
    // switch has to be on for the turn to be taken.
    start({.seeded = true, .aiFeaturesEnabled = true});
    const std::string chatId = playTurn("Golden hour on the coast");

    const auto list = ask(API::AssistantChatListQuery(API::InputPagination{.page = 1, .pageSize = 20}));
    ASSERT_EQ(list.me().assistantChats().edges().size(), 1u);
    EXPECT_EQ(list.me().assistantChats().edges()[0].id(), chatId);
    EXPECT_EQ(list.me().assistantChats().pageInfo().totalCount(), 1);
    EXPECT_FALSE(list.me().assistantChats().pageInfo().hasNextPage());

    const auto opened = ask(API::AssistantChatQuery(chatId));
    ASSERT_TRUE(opened.me().assistantChat());
    EXPECT_EQ(opened.me().assistantChat()->title(), "Golden hour on the coast");
    EXPECT_EQ(opened.me().assistantChat()->model(), "gpt-5.5");
    EXPECT_EQ(opened.me().assistantChat()->lastPath(), "/journeys/7");
    // The stored messages are the conversation the client decodes: the user's and the reply.
    const auto messages = AssistantUIMessage::decodeList(opened.me().assistantChat()->messages());
    ASSERT_EQ(messages.size(), 2u);
    // An unknown id is answered with data whose chat is null, not with an error; ask would throw
    // if the data itself were missing.
    EXPECT_EQ(ask(API::AssistantChatQuery("chat-none")).me().assistantChat(), std::nullopt);

    // An account starts with 250 credits, and the one turn played above used one.
    EXPECT_EQ(ask(API::AssistantCreditsQuery()).me().creditBalance(), 249);

    const auto models = ask(API::AssistantModelsQuery()).assistantModels();
    // The sizes are asserted, not just expected, since the lines after them index into the lists.
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(models[0].id(), "gpt-5.5");
    EXPECT_TRUE(models[0].isDefault());
    EXPECT_TRUE(models[0].efforts()[2].isDefault());
    EXPECT_EQ(models[0].efforts()[2].level(), "high");
    EXPECT_TRUE(models[3].efforts().empty());
    const auto pictures = ask(API::AssistantImageModelsQuery()).assistantImageModels();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[1].isDefault());
    const auto skills = ask(API::AssistantAiSkillsQuery()).myAiSkills();
    ASSERT_EQ(skills.size(), 7u);
    EXPECT_EQ(skills[0].skill().slug(), "summarize");
    // A skill that is switched off is still listed, marked as not enabled.
    EXPECT_FALSE(skills[2].enabled());

    // A seeded photo's card, with its facts; an id the service does not hold has none.
    const auto card = ask(API::AssistantPhotoCardQuery(1)).image();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->id(), 1);
    EXPECT_FALSE(card->filename().empty());
    EXPECT_TRUE(card->width().has_value());
    EXPECT_EQ(ask(API::AssistantPhotoCardQuery(987654)).image(), std::nullopt);

    const auto preferences = ask(API::PreferencesQuery()).me().preferences();
    ASSERT_TRUE(preferences);
    EXPECT_TRUE(preferences->aiFeaturesEnabled());
    const auto memory = ask(API::UserMemoryQuery()).me();
    ASSERT_TRUE(memory.preferences());
    EXPECT_FALSE(memory.preferences()->assistantMemoryEnabled());
    // Only the memory setting is filled in. Asking again after the mutation shows that the change
    // was stored and not merely echoed in its answer.
    API::UpdateUserPreferencesInput remember;
    remember.assistantMemoryEnabled = true;
    EXPECT_TRUE(ask(API::UpdateMemoryPreferencesMutation(std::move(remember)))
                    .updateUserPreferences()
                    .assistantMemoryEnabled());
    EXPECT_TRUE(ask(API::UserMemoryQuery()).me().preferences()->assistantMemoryEnabled());
}

TEST_F(ChatAnswersTest, AStreamedTurnHeadsPageOneWithItsTitleAndRenamesAndDeletesShowInTheNextList) {
    start({.aiFeaturesEnabled = true});
    // The title is the user's first words with their white space collapsed, cut at 64 characters.
    const std::string first = playTurn("  Plan   a\ntrip  ");
    // 30 + 1 + 40 = 71 characters. The cut at 64 keeps the 30 x's, the space and 33 y's, and the
    // ellipsis comes on top of the 64.
    const std::string longer = std::string(30, 'x') + " " + std::string(40, 'y');
    const std::string second = playTurn(longer);
    const std::string third = playTurn("Which lens for the fjords?");
    // Three chats at two to a page: the two latest come first, newest at the head, and the oldest
    // is alone on page two.
    EXPECT_EQ(titles(1, 2),
              (std::vector<std::string>{"Which lens for the fjords?", longer.substr(0, 64) + "…"}));
    EXPECT_EQ(titles(2, 2), (std::vector<std::string>{"Plan a trip"}));

    // A later turn of the oldest chat brings it to the head, and keeps its title.
    EXPECT_EQ(playTurn("And the week after?", first), first);
    const auto page = ask(API::AssistantChatListQuery(API::InputPagination{.page = 1, .pageSize = 2}));
    ASSERT_EQ(page.me().assistantChats().edges().size(), 2u);
    EXPECT_EQ(page.me().assistantChats().edges()[0].id(), first);
    EXPECT_EQ(page.me().assistantChats().edges()[0].title(), "Plan a trip");
    EXPECT_TRUE(page.me().assistantChats().pageInfo().hasNextPage());
    // Three chats at two to a page make two pages, the second half full.
    EXPECT_EQ(page.me().assistantChats().pageInfo().totalPages(), 2);

    // A rename keeps the chat's place and its time, which the history's days are told by.
    const auto before = ask(API::AssistantChatListQuery(API::InputPagination{.page = 1, .pageSize = 20}));
    ASSERT_EQ(before.me().assistantChats().edges().size(), 3u);
    // The order is now first, third, second, because the later turn moved the oldest chat up. The
    // chat to be renamed is at the end, where a rename that counted as activity would visibly move
    // it.
    ASSERT_EQ(before.me().assistantChats().edges()[2].id(), second);
    const auto renamed =
        ask(API::RenameAssistantChatMutation(second, "Iceland “plans”")).renameAssistantChat();
    EXPECT_EQ(renamed.id(), second);
    EXPECT_EQ(renamed.title(), "Iceland “plans”");
    EXPECT_EQ(renamed.updatedAt(), before.me().assistantChats().edges()[2].updatedAt());
    EXPECT_EQ(titles(1, 20),
              (std::vector<std::string>{"Plan a trip", "Which lens for the fjords?", "Iceland “plans”"}));
    // A title the user gave stays through the chat's next turn, which brings it to the head.
    playTurn("More on the ring road", second);
    EXPECT_EQ(titles(1, 1), (std::vector<std::string>{"Iceland “plans”"}));

    EXPECT_TRUE(ask(API::DeleteAssistantChatMutation(third)).deleteAssistantChat());
    EXPECT_EQ(titles(1, 20), (std::vector<std::string>{"Iceland “plans”", "Plan a trip"}));
    EXPECT_EQ(ask(API::AssistantChatQuery(third)).me().assistantChat(), std::nullopt);
    // Deleting the same chat again is answered with false and not with an error, unlike the rename
    // of a missing chat below.
    EXPECT_FALSE(ask(API::DeleteAssistantChatMutation(third)).deleteAssistantChat());
    // Renaming a chat that is gone is an error, with no data.
    const OrderedJSON refused = send(API::RenameAssistantChatMutation(third, "Gone"));
    EXPECT_TRUE(refused.member("errors")) << OrderedJSON::text(refused, 0);
    // The data key has to be there and hold null, so a service that left it out would not pass
    // either.
    EXPECT_TRUE(refused.member("data")->isNull());

    // Five turns were streamed: five credits used.
    EXPECT_EQ(ask(API::AssistantCreditsQuery()).me().creditBalance(), 245);
}

TEST_F(ChatAnswersTest, AChatBegunWithoutWordsIsUntitledUntilATurnHasSome) {
    start({.aiFeaturesEnabled = true});
    // White space alone collapses to nothing. The turn is still accepted and its chat kept, only
    // without a title.
    const std::string chatId = playTurn(" \t\n ");
    EXPECT_EQ(titles(1, 20), (std::vector<std::string>{""}));
    playTurn("Sunrise at Vík, twice", chatId);
    EXPECT_EQ(titles(1, 20), (std::vector<std::string>{"Sunrise at Vík, twice"}));
    // A title cleared by the user stays cleared.
    EXPECT_EQ(ask(API::RenameAssistantChatMutation(chatId, "")).renameAssistantChat().title(), "");
    // Before this turn the chat looks just as it did after its wordless start, yet this time the
    // words must not become its title: the service has to tell a title the user cleared from one
    // that was never set.
    playTurn("And at dusk?", chatId);
    EXPECT_EQ(titles(1, 20), (std::vector<std::string>{""}));
}

TEST_F(ChatAnswersTest, TheAccountsAISwitchKeepsTurnsOutUntilItIsTurnedOn) {
    // With default options the account's AI switch is off.
    start({});
    const auto before = ask(API::PreferencesQuery()).me().preferences();
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->aiFeaturesEnabled());
    const Answer refused = turn(turnBody("Golden hour on the coast"));
    EXPECT_EQ(refused.status, 403);
    const OrderedJSON reason = OrderedJSON::parse(std::string_view(refused.body));
    EXPECT_EQ(*reason.member("error")->stringValue(), "AI features are turned off.");
    EXPECT_EQ(*reason.member("reason")->stringValue(), "invalid_request");
    // The refusal comes before anything is kept: no chat is stored, and the full 250 credits
    // remain.
    EXPECT_TRUE(service->assistantChats().empty());
    EXPECT_EQ(ask(API::AssistantCreditsQuery()).me().creditBalance(), 250);

    // The consent sheet's switch-on, as the client sends it.
    API::UpdateUserPreferencesInput on;
    on.aiFeaturesEnabled = true;
    on.aiConsentVersion = std::string("2026-09-11");
    on.aiConsentProvider = std::string("");
    // The mutation is kept in a named value because its variables are compared with the journal at
    // the end; the input itself has been moved from.
    const API::UpdatePreferencesMutation switchOn(std::move(on));
    EXPECT_TRUE(ask(switchOn).updateUserPreferences().aiFeaturesEnabled());
    EXPECT_TRUE(ask(API::PreferencesQuery()).me().preferences()->aiFeaturesEnabled());
    const std::string chatId = playTurn("Golden hour on the coast");
    EXPECT_EQ(titles(1, 20), (std::vector<std::string>{"Golden hour on the coast"}));
    EXPECT_EQ(ask(API::AssistantCreditsQuery()).me().creditBalance(), 249);

    API::UpdateUserPreferencesInput off;
    off.aiFeaturesEnabled = false;
    EXPECT_FALSE(
        ask(API::UpdatePreferencesMutation(std::move(off))).updateUserPreferences().aiFeaturesEnabled());
    // Switching off also refuses a turn in a chat that already exists, but the chat itself stays,
    // so the count below is still one.
    EXPECT_EQ(turn(turnBody("And after sunset?", chatId)).status, 403);
    EXPECT_EQ(service->assistantChats().size(), 1u);

    // Every variables object is journalled as it was sent.
    std::vector<std::string> sent;
    // The journal holds every request of the test, so the entries are narrowed to the two
    // preference updates, on and then off. One journalled without variables would still be
    // counted, and would show as "(none)" in the failure.
    for (const LocalServiceEntry& entry : service->entries(LocalServiceEntry::Kind::request)) {
        if (entry.operation == "UpdatePreferencesMutation") {
            sent.push_back(entry.variables.value_or("(none)"));
        }
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], switchOn.variablesJSON()->compactJSONString());
    // The exact text also fixes two things about what is sent: the keys come in alphabetical
    // order, not the order they were set in, and preferences that were not set are left out.
    EXPECT_EQ(
        sent[0],
        R"({"input":{"aiConsentProvider":"","aiConsentVersion":"2026-09-11","aiFeaturesEnabled":true}})");
}

} // namespace
} // namespace korvane::testing
