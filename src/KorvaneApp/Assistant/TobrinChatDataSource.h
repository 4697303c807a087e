#pragma once

#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/NetworkServiceChatDataSource.h"

#include <memory>

namespace korvane {

// What one account's conversation reaches the service through: the chats and catalogs, and the
// account's AI switch, both over the GraphQL service. The session finds the switch's client in
// its data source.
class TobrinChatDataSource final : public ChatDataSource, public AIPreferenceClient {
public:
    explicit TobrinChatDataSource(std::shared_ptr<NetworkService> network)
        : chats_(network)
        , preferences_(std::move(network)) {}

    Async<StoredChat> chat(std::string id) override { return chats_.chat(std::move(id)); }
    Async<ChatPage> chats(std::int32_t page, std::int32_t pageSize) override {
        return chats_.chats(page, pageSize);
    }
    Async<void> deleteChat(std::string id) override { return chats_.deleteChat(std::move(id)); }
    Async<AssistantChatSummary> renameChat(std::string id, std::string title) override {
        return chats_.renameChat(std::move(id), std::move(title));
    }
    Async<std::vector<AssistantModelOption>> models() override { return chats_.models(); }
    Async<std::vector<AssistantSkillOption>> skills() override { return chats_.skills(); }
    Async<std::int64_t> credits() override { return chats_.credits(); }
    Async<std::vector<AssistantImageModelOption>> imageModels() override { return chats_.imageModels(); }
    Async<std::optional<PhotoCardDetails>> photoCard(std::int64_t id) override {
        return chats_.photoCard(id);
    }

    Async<bool> load() override { return preferences_.load(); }
    Async<bool> save(bool enabled, std::optional<std::string> consentProvider) override {
        return preferences_.save(enabled, std::move(consentProvider));
    }

private:
    NetworkServiceChatDataSource chats_;
    NetworkServiceAIPreferenceClient preferences_;
};

} // namespace korvane
