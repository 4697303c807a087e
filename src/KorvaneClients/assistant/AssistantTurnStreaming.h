#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/assistant/AssistantAttachmentUpload.h"
#include "KorvaneClients/assistant/AssistantTurnEvent.h"
#include "KorvaneCore/assistant/AssistantTurnRequest.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the chat session and its attachment list use of the assistant service.
class AssistantTurnStreaming {
public:
    virtual ~AssistantTurnStreaming() = default;

    // Returns at once; the turn runs in a task of its own and ends when the stream does.
    virtual AssistantTurnStream streamTurn(AssistantTurnRequest request) = 0;
    // Throws CancellationError when cancelled, else AssistantAttachmentError.
    virtual Async<AssistantAttachmentUpload> uploadAttachment(AssistantAttachmentFile file,
                                                              std::function<void(double)> progress) = 0;
    // The messages of a stored chat; none when the text is not a JSON array.
    virtual Async<std::optional<std::vector<AssistantUIMessage>>>
    decodeMessages(std::string messagesJSON) = 0;
};

} // namespace korvane
