#pragma once

// A host of the assistant's cards that records what they ask of the chat pane and hands them the
// test's session, and the session's conversation the cards are tested over.
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneAppCore/ChatSessionTesting.h"
#include "KorvaneAppCore/assistant/ChatLink.h"

#include <string_view>
#include <vector>

namespace korvane::testing {

class RecordingTobrinHost final : public TobrinHost {
public:
    ChatSessionModel* current = nullptr;
    std::vector<ScreenRoute> screens;
    std::vector<ChatLink> pages;
    std::vector<QUrl> links;
    std::vector<AssistantContextRefData> added;

    ChatSessionModel* session() override { return current; }
    void openScreen(const ScreenRoute& route) override { screens.push_back(route); }
    void openWeb(const ChatLink& link) override { pages.push_back(link); }
    void openLink(const QUrl& url) override { links.push_back(url); }
    void addContext(const AssistantContextRefData& ref) override { added.push_back(ref); }
    void attachFiles() override {}
    void focusComposer() override {}
    void toggleLibrary() override {}
};

inline JSONValue json(std::string_view text) {
    return JSONValue::fromJSONString(text).value();
}

inline PhotoEntity namedPhoto(std::int64_t id) {
    PhotoEntity p;
    p.id = id;
    p.name = "Photo " + std::to_string(id);
    return p;
}

// The cards over a real session whose turns the test plays.
struct TobrinCardsSession : chatsession::ChatSessionTest {
    RecordingTobrinHost host;

    void SetUp() override {
        ChatSessionTest::SetUp();
        host.current = session.get();
    }
    // A finished reply whose chooseItem call offers photos 1 and 2.
    AssistantToolPart offerChoice(const std::string& question) {
        sendDraft("Pick one");
        AssistantToolPart call;
        call.toolName = "chooseItem";
        call.toolCallId = "choose-1";
        call.state = AssistantToolState::Case::outputAvailable;
        call.input = JSONValue::object({{"question", JSONValue(question)}});
        call.output = json("{}");
        call.rendering = AssistantToolRendering{};
        call.rendering->entities = {namedPhoto(1), namedPhoto(2)};
        AssistantUIMessage answer = chatsession::reply("r1", "");
        answer.parts.push_back(AssistantMessagePart(call));
        finish(0, answer);
        return call;
    }
};

} // namespace korvane::testing
