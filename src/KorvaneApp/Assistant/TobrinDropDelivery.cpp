#include "KorvaneApp/Assistant/TobrinDropDelivery.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinHandoffTray.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"

#include <memory>

namespace korvane {

std::string TobrinDropDelivery::pictureName(std::size_t position, std::size_t count) {
    if (count == 1) {
        return "Pasted image.png";
    }
    return "Pasted image " + std::to_string(position + 1) + ".png";
}

namespace {

// The session is held weakly across every wait, from the start: the delivery may first run
// after its caller's session has gone.
Async<void> deliverTo(TobrinDropPayload payload, std::weak_ptr<ChatSessionModel> weak) {
    MainActor::assertIsolated();
    auto session = weak.lock();
    if (!session) {
        co_return;
    }
    for (const auto& ref : payload.refs) {
        session->contextRefs().add(ref);
    }
    const std::size_t count = payload.pictures.size();
    for (std::size_t i = 0; i < count; ++i) {
        session->attachments().add(std::move(payload.pictures[i]), TobrinDropDelivery::pictureName(i, count),
                                   "image/png");
    }
    session.reset();
    if (payload.files.empty()) {
        co_return;
    }
    auto files = co_await TobrinHandoffTray::readFiles(std::move(payload.files));
    co_await switchTo(MainActor::executor());
    if (auto alive = weak.lock()) {
        TobrinHandoffTray::offer(files, alive->attachments());
    }
}

} // namespace

Async<void> TobrinDropDelivery::deliver(TobrinDropPayload payload, ChatSessionModel& session) {
    return deliverTo(std::move(payload), session.weak_from_this());
}

} // namespace korvane
