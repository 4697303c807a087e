#pragma once

#include "KorvaneClients/assistant/ChatDataSource.h"

#include <memory>

namespace korvane {

class NetworkService;

// The assistant's data source over the GraphQL network service: each operation sends one query or
// mutation from the main executor, always to the service, and maps its answer onto the
// assistant's value types.
class NetworkServiceChatDataSource final : public ChatDataSource {
public:
    explicit NetworkServiceChatDataSource(std::shared_ptr<NetworkService> service)
        : service_(std::move(service)) {}

    Async<StoredChat> chat(std::string id) override;
    Async<ChatPage> chats(std::int32_t page, std::int32_t pageSize) override;
    Async<void> deleteChat(std::string id) override;
    Async<AssistantChatSummary> renameChat(std::string id, std::string title) override;
    Async<std::vector<AssistantModelOption>> models() override;
    Async<std::vector<AssistantSkillOption>> skills() override;
    Async<std::int64_t> credits() override;
    Async<std::vector<AssistantImageModelOption>> imageModels() override;
    Async<std::optional<PhotoCardDetails>> photoCard(std::int64_t id) override;

private:
    std::shared_ptr<NetworkService> service_;
};

} // namespace korvane
