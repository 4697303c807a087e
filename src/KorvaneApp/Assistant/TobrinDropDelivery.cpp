#include "KorvaneApp/Assistant/TobrinDropDelivery.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinHandoffTray.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"

#include <algorithm>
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
    GuiThread::assertIsolated();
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
    co_await switchTo(GuiThread::executor());
    if (auto alive = weak.lock()) {
        TobrinHandoffTray::offer(files, alive->attachments());
    }
}

} // namespace

Async<void> TobrinDropDelivery::deliver(TobrinDropPayload payload, ChatSessionModel& session) {
    return deliverTo(std::move(payload), session.weak_from_this());
}

void TobrinDropDelivery::start(TobrinDropPayload payload, ChatSessionModel& session,
                               std::vector<Task<void>>& started) {
    Task<void> delivery = spawn(GuiThread::executor(),
                                [delivery = deliver(std::move(payload), session)]() mutable -> Async<void> {
                                    co_await std::move(delivery);
                                });
    session.keepWhileOpen(delivery);
    std::erase_if(started, [](const Task<void>& each) { return each.isFinished(); });
    started.push_back(std::move(delivery));
}

std::size_t TobrinDropDelivery::running(const std::vector<Task<void>>& started) {
    return std::size_t(std::count_if(started.begin(), started.end(),
                                     [](const Task<void>& each) { return !each.isFinished(); }));
}

} // namespace korvane
