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
using AssistantTurnStream = ThrowingStream<AssistantTurnEvent>;

} // namespace korvane
