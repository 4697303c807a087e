#pragma once

// A host of the assistant's views that records what they ask of the chat pane and hands them the
// test's session.
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneAppCore/assistant/ChatLink.h"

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
    bool signedIn() override { return true; }
    void openScreen(const ScreenRoute& route) override { screens.push_back(route); }
    void openWeb(const ChatLink& link) override { pages.push_back(link); }
    void openLink(const QUrl& url) override { links.push_back(url); }
    void addContext(const AssistantContextRefData& ref) override { added.push_back(ref); }
    void attachFiles() override {}
    void focusComposer() override {}
    void toggleLibrary() override {}
};

} // namespace korvane::testing
