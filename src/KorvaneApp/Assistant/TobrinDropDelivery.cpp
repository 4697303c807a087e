#include "KorvaneApp/Assistant/TobrinDropDelivery.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinHandoffTray.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"

#include <memory>

namespace korvane {

std::string TobrinDropDelivery::pictureName(std::size_t position, std::size_t count) {
    if (count == 1)
        return "Pasted image.png";
    return "Pasted image " + std::to_string(position + 1) + ".png";
}

Async<void> TobrinDropDelivery::deliver(TobrinDropPayload payload, ChatSessionModel& session) {
    MainActor::assertIsolated();
    for (const auto& ref : payload.refs)
        session.contextRefs().add(ref);
    const std::size_t count = payload.pictures.size();
    for (std::size_t i = 0; i < count; ++i)
        session.attachments().add(std::move(payload.pictures[i]), pictureName(i, count), "image/png");
    if (payload.files.empty())
        co_return;
    const std::weak_ptr<ChatSessionModel> weak = session.weak_from_this();
    auto files = co_await TobrinHandoffTray::readFiles(std::move(payload.files));
    co_await switchTo(MainActor::executor());
    if (auto alive = weak.lock())
        TobrinHandoffTray::offer(files, alive->attachments());
}

} // namespace korvane
