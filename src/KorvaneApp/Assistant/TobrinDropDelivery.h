#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Task.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

class ChatSessionModel;

// What a drop or a paste offers the assistant: library references, image and PDF files, and
// pasted pictures. Read from the drag data or the clipboard, it holds at most one picture, and
// a picture never together with references or files.
struct TobrinDropPayload {
    std::vector<AssistantContextRefData> refs; // in the order of the dragged items
    std::vector<std::string> files;            // file URLs of images and PDF documents
    std::vector<std::string> pictures;         // PNG bytes

    bool empty() const { return refs.empty() && files.empty() && pictures.empty(); }
    bool operator==(const TobrinDropPayload&) const = default;
};

// Hands a payload to a chat session: the references to its context, the pictures and then the
// files (read on the worker pool) to its attachments. Whatever the stores refuse stays as their
// rejection for the composer to show. GUI thread; ends when every item has been handed over. The
// session is held weakly: gone before the delivery runs or before its files are read, it is handed
// nothing.
struct TobrinDropDelivery {
    // "Pasted image.png" for a lone picture, else "Pasted image 1.png", "Pasted image 2.png", …
    static std::string pictureName(std::size_t position, std::size_t count);

    static Async<void> deliver(TobrinDropPayload payload, ChatSessionModel& session);
    // Starts `deliver` as the session's own work (`keepWhileOpen`), so what the user dropped or
    // chose still reaches the chat when the view that took it closes meanwhile. The view watches
    // it in `started`, from which those that ended go.
    static void start(TobrinDropPayload payload, ChatSessionModel& session, std::vector<Task<void>>& started);
    // How many of `started` still run.
    static std::size_t running(const std::vector<Task<void>>& started);
};

} // namespace korvane
