#pragma once

#include "KorvaneClients/assistant/ChatDataSource.h"

#include <stdexcept>

namespace korvane::testing {

// A chat data source of which a test expects nothing: every operation fails as not asked. A test
// overrides the operations it serves.
class UnaskedChatDataSource : public ChatDataSource {
public:
    Async<StoredChat> chat(std::string) override { throw std::logic_error("not asked"); }
    Async<ChatPage> chats(std::int32_t, std::int32_t) override { throw std::logic_error("not asked"); }
    Async<void> deleteChat(std::string) override { throw std::logic_error("not asked"); }
    Async<AssistantChatSummary> renameChat(std::string, std::string) override {
        throw std::logic_error("not asked");
    }
    Async<std::vector<AssistantModelOption>> models() override { throw std::logic_error("not asked"); }
    Async<std::vector<AssistantSkillOption>> skills() override { throw std::logic_error("not asked"); }
    Async<std::int64_t> credits() override { throw std::logic_error("not asked"); }
    Async<std::vector<AssistantImageModelOption>> imageModels() override {
        throw std::logic_error("not asked");
    }
    Async<std::optional<PhotoCardDetails>> photoCard(std::int64_t) override {
        throw std::logic_error("not asked");
    }
};

} // namespace korvane::testing
