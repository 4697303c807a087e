#pragma once

#include "Concurrency/Channel.h"
#include "KorvaneCore/assistant/AssistantTurnError.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace korvane {

// One item of an assistant turn's event stream.
struct AssistantTurnEvent {
    struct Started {
        std::optional<std::string> messageId;
        std::optional<AssistantMessageMetadata> metadata;
        bool operator==(const Started&) const = default;
    };
    // The live message at that moment.
    struct Snapshot {
        AssistantUIMessage message;
        bool operator==(const Snapshot&) const = default;
    };
    struct Finished {
        AssistantUIMessage message;
        std::optional<AssistantMessageMetadata> metadata;
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        AssistantTurnError error;
        AssistantUIMessage partial; // the message as far as it got
        bool operator==(const Failed&) const = default;
    };
    struct Aborted {
        AssistantUIMessage partial;
        bool operator==(const Aborted&) const = default;
    };

    std::variant<Started, Snapshot, Finished, Failed, Aborted> value;

    bool operator==(const AssistantTurnEvent&) const = default;
};

// The consuming end of one turn's events. The stream ends after its terminal event, or with the
// error that kept the turn from streaming at all, or with neither when the turn was cancelled.
// Letting go of it (or `cancel`) tells the turn that nobody listens any more: the turn stops and
// its connection closes.
class AssistantTurnStream {
public:
    // What travels through the channel: an event, or the error the stream ends with.
    using Item = std::variant<AssistantTurnEvent, std::exception_ptr>;

    explicit AssistantTurnStream(Channel<Item> channel)
        : channel_(std::move(channel)) {}
    AssistantTurnStream(AssistantTurnStream&& other) noexcept
        : channel_(std::exchange(other.channel_, std::nullopt)) {}
    AssistantTurnStream& operator=(AssistantTurnStream&& other) noexcept {
        if (this != &other) {
            cancel();
            channel_ = std::exchange(other.channel_, std::nullopt);
        }
        return *this;
    }
    ~AssistantTurnStream() { cancel(); }

    // The next event; none at the end. Throws the error the stream ended with, once.
    Async<std::optional<AssistantTurnEvent>> next() {
        if (!channel_)
            co_return std::nullopt;
        std::optional<Item> item = co_await channel_->next();
        if (!item)
            co_return std::nullopt;
        if (auto* error = std::get_if<std::exception_ptr>(&*item)) {
            cancel();
            std::rethrow_exception(*error);
        }
        co_return std::get<AssistantTurnEvent>(std::move(*item));
    }
    void cancel() {
        if (channel_)
            std::exchange(channel_, std::nullopt)->cancel();
    }

private:
    std::optional<Channel<Item>> channel_;
};

} // namespace korvane
