#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/assistant/AssistantChatDetail.h"
#include "KorvaneCore/assistant/AssistantChatSummary.h"
#include "KorvaneCore/assistant/AssistantImageModelOption.h"
#include "KorvaneCore/assistant/AssistantModelOption.h"
#include "KorvaneCore/assistant/AssistantSkillOption.h"
#include "KorvaneCore/assistant/PhotoCardDetails.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the assistant's chat models read from the service: stored chats, the choices the
// assistant offers, the credit balance and the facts of a photo shown in a chat. Every operation
// may be called from any task and resumes the caller on its own executor; failures are thrown.
// The models hold their data source weakly.
class ChatDataSource {
public:
    struct StoredChat {
        std::optional<AssistantChatDetail> chat; // none when the service has no chat of that id
        std::optional<std::int64_t> credits;     // the balance, when the answer carries one
    };
    struct ChatPage {
        std::vector<AssistantChatSummary> chats; // in the service's order
        bool hasNextPage = false;
    };

    virtual ~ChatDataSource() = default;

    virtual Async<StoredChat> chat(std::string id) = 0;
    virtual Async<ChatPage> chats(std::int32_t page, std::int32_t pageSize) = 0;
    virtual Async<void> deleteChat(std::string id) = 0;
    virtual Async<AssistantChatSummary> renameChat(std::string id, std::string title) = 0;
    virtual Async<std::vector<AssistantModelOption>> models() = 0;
    virtual Async<std::vector<AssistantSkillOption>> skills() = 0;
    virtual Async<std::int64_t> credits() = 0;
    virtual Async<std::vector<AssistantImageModelOption>> imageModels() = 0;
    // None, without asking, for an id the service's 32-bit argument cannot carry.
    virtual Async<std::optional<PhotoCardDetails>> photoCard(std::int64_t id) = 0;
};

} // namespace korvane
