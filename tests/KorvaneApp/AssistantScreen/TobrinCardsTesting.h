#pragma once

// The session's conversation the assistant's cards are tested over, beside the recording host.
#include "KorvaneApp/AssistantScreen/TobrinHostTesting.h"
#include "KorvaneAppCore/ChatSessionTesting.h"

#include <string_view>
#include <vector>

namespace korvane::testing {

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
