#pragma once

// The assistant's scripts as a turn reads them and streams them, the message folded from what was
// streamed, and the photo entity its replies and its long chats carry. Inside the service only.

#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/HTTPTestServer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing::localservice {

struct StoredPhoto;

// A script is read line by line: "# …" is a comment; "pause <ms>" waits before the next event;
// "[DONE]" is the end marker; "hold" keeps the body open after the last event until the client
// leaves; "refuse <status> <body>" answers with that status and JSON body instead of a stream;
// "fill <bytes> <chunk>" repeats the chunk until that many bytes of events, {{n}} counting from 1;
// any other line is one chunk, its {{placeholders}} filled in from the turn.
struct AssistantScript {
    struct Event {
        std::chrono::milliseconds pause{0};
        std::string data;
        std::uint64_t fillBytes = 0;
    };
    std::vector<Event> events;
    bool hold = false;
    std::optional<int> refusal;
    std::string refusalBody;
};

// The script of that name in the scripts' folder, its placeholders filled in from `values`; throws
// with the file and line of a fault.
AssistantScript readScript(const std::string& name, const std::map<std::string, std::string>& values);

// The events of a script as the body of a stream, cut into steps at its pauses (and at a size, so
// that a large turn is not one write); the assistant's message folded from them on the way.
struct StreamedTurn {
    std::vector<StreamStep> steps;
    OrderedJSON message;
};

// Each pause waits for a gate of its own, named by `gate`, so that a held turn can be let on one
// pause at a time.
StreamedTurn streamOf(const AssistantScript& script, double pauseScale,
                      const std::function<std::string()>& gate);

// One photo of the library as the assistant's photo entity, its pictures the service's own
// thumbnail and full-size rendition.
OrderedJSON::Object photoEntity(const StoredPhoto& photo, const std::string& baseURL);

} // namespace korvane::testing::localservice
