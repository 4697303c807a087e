#pragma once

#include "Concurrency/Lifetime.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

// Something that happens to an object, told to everyone who subscribed, in the order they did:
//
//     Event<const Photo&> opened;                                   // the object's member
//     view->opened.subscribe(lifetime_, [this](const Photo& p) { show(p); });
//     opened(photo);                                                // tells every subscriber
//
// Each subscription ends with its subscriber's lifetime; one ended while the event is being told
// is not told it. The event may end before or after its subscribers. Told and subscribed to on
// one thread (the main one for widgets).
template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event()
        : slots_(std::make_shared<Slots>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void subscribe(Lifetime& lifetime, Handler handler) {
        auto slot = std::make_shared<Slot>(Slot{std::move(handler)});
        slots_->push_back(slot);
        lifetime.add([weakSlots = std::weak_ptr<Slots>(slots_), weakSlot = std::weak_ptr<Slot>(slot)] {
            auto slot = weakSlot.lock();
            if (!slot) {
                return;
            }
            slot->handler = nullptr;
            // Not named `slots`: Qt defines that word as a macro.
            if (auto held = weakSlots.lock()) {
                std::erase(*held, slot);
            }
        });
    }

    // Tells every subscriber; one may subscribe or end others as it is told.
    template <class... A> void operator()(A&&... args) const {
        const auto told = *slots_;
        for (const auto& slot : told) {
            if (slot->handler) {
                // A copy: the handler may end its own subscription while it runs.
                auto handler = slot->handler;
                handler(args...);
            }
        }
    }

    bool hasSubscribers() const noexcept { return !slots_->empty(); }
    explicit operator bool() const noexcept { return hasSubscribers(); }

private:
    struct Slot {
        Handler handler;
    };
    using Slots = std::vector<std::shared_ptr<Slot>>;
    std::shared_ptr<Slots> slots_;
};

} // namespace korvane
