// The assistant's scripts: read from the folder beside the service's sources as each turn starts,
// and streamed as server-sent events, the assistant's message folded from them as they go.

#include "testing/LocalService/LocalServiceAssistant.h"
#include "testing/LocalService/LocalServiceAssistantStream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace korvane::testing::localservice {

namespace fs = std::filesystem;

namespace {

// The scripts live beside the service's sources, so that a person trying the application can
// change a turn without building anything.
constexpr const char* scriptFolder = KORVANE_ASSISTANT_SCRIPTS;
// Text is gathered up to this many bytes before it becomes a step. The size is tested after an
// event is added, so a step can exceed it by part of an event.
constexpr std::size_t stepLimit = 16 * 1024;

// One pass from left to right: text put in is not searched again, and an unclosed "{{" leaves the
// rest as it is. With x as 1, "a{{x}}b{{n}}" becomes "a1b{{n}}". Values go in without JSON
// escaping, so they must already fit the place they fill.
std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find("{{", at);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) {
            break;
        }
        const auto found = values.find(text.substr(open + 2, close - open - 2));
        out.append(text, at, open - at);
        if (found == values.end()) {
            out.append(text, open, close + 2 - open); // left for a later pass ({{n}} of a fill)
        } else {
            out += found->second;
        }
        at = close + 2;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// The assistant's message as the chat stores it, made of the chunks as they are streamed.
class MessageFold {
public:
    // The chunk must be a JSON object. Types without a branch here leave the message unchanged,
    // though they are still streamed.
    void apply(const OrderedJSON& chunk) {
        const OrderedJSON::Object& fields = *chunk.objectValue();
        const std::string type = fields.stringOrEmpty("type");
        if (type == "start" || type == "finish" || type == "message-metadata") {
            if (auto id = fields.string("messageId"); id && type == "start") {
                id_ = *id;
            }
            if (const OrderedJSON* metadata = fields.value("messageMetadata");
                metadata && metadata->objectValue()) {
                // Merged key by key, so a later chunk replaces the values it repeats and keeps the
                // others.
                for (const auto& entry : metadata->objectValue()->entries) {
                    metadata_.setValue(entry.key, entry.value);
                }
            }
        } else if (type == "start-step") {
            parts_.push_back(OrderedJSON::Object{{"type", "step-start"}});
        } else if (type == "text-start" || type == "reasoning-start") {
            const std::string kind = type.substr(0, type.find('-'));
            // The kind is part of the key, so a text and a reasoning part with the same id can be
            // open together. The index stays good because parts are only ever appended.
            open_[kind + ":" + fields.stringOrEmpty("id")] = parts_.size();
            parts_.push_back(OrderedJSON::Object{{"type", kind}, {"text", ""}});
        } else if (type == "text-delta" || type == "reasoning-delta") {
            grow(type.substr(0, type.find('-')), fields.stringOrEmpty("id"), fields.stringOrEmpty("delta"));
        } else if (type == "text-end" || type == "reasoning-end") {
            // Closes the id: later deltas for it are dropped, and a new start with the same id
            // opens another part.
            open_.erase(type.substr(0, type.find('-')) + ":" + fields.stringOrEmpty("id"));
        } else if (type == "tool-input-start" || type == "tool-input-available") {
            const std::string call = fields.stringOrEmpty("toolCallId");
            // One part serves the whole call, whichever input chunk comes first; a later one
            // changes its state in place.
            if (!tools_.contains(call)) {
                tools_[call] = parts_.size();
                parts_.push_back(OrderedJSON::Object{{"type", "tool-" + fields.stringOrEmpty("toolName")},
                                                     {"toolCallId", call},
                                                     {"state", ""}});
            }
            OrderedJSON::Object& part = *parts_[tools_[call]].objectValue();
            part.setValue("state", type == "tool-input-start" ? "input-streaming" : "input-available");
            if (const OrderedJSON* input = fields.value("input"); input && type == "tool-input-available") {
                part.setValue("input", *input);
            }
        } else if (type == "tool-output-available" || type == "tool-output-error") {
            const auto found = tools_.find(fields.stringOrEmpty("toolCallId"));
            // An output for a call that no input chunk announced is left out of the message.
            if (found == tools_.end()) {
                return;
            }
            OrderedJSON::Object& part = *parts_[found->second].objectValue();
            if (type == "tool-output-available") {
                part.setValue("state", "output-available");
                part.setValue("output", fields.value("output") ? *fields.value("output") : OrderedJSON());
            } else {
                part.setValue("state", "output-error");
                part.setValue("errorText", fields.stringOrEmpty("errorText"));
            }
        } else if (type == "file") {
            parts_.push_back(OrderedJSON::Object{{"type", "file"},
                                                 {"mediaType", fields.stringOrEmpty("mediaType")},
                                                 {"url", fields.stringOrEmpty("url")}});
        }
    }

    // Also called directly by streamOf, which spares parsing each line of a fill. A delta whose id
    // is not open is ignored.
    void grow(const std::string& kind, const std::string& id, std::string_view delta) {
        const auto found = open_.find(kind + ":" + id);
        if (found != open_.end()) {
            texts_[found->second] += delta;
        }
    }

    OrderedJSON message() const {
        // Works on a copy, so the fold can go on afterwards. Parts that received no delta keep the
        // empty text they were opened with.
        OrderedJSON::Array parts = parts_;
        for (const auto& [index, text] : texts_) {
            parts[index].objectValue()->setValue("text", text);
        }
        OrderedJSON::Object out{{"id", id_}, {"role", "assistant"}, {"parts", std::move(parts)}};
        if (!metadata_.empty()) {
            out.setValue("metadata", metadata_);
        }
        return out;
    }

private:
    std::string id_;
    OrderedJSON::Array parts_;
    OrderedJSON::Object metadata_;
    std::map<std::string, std::size_t> open_; // "text:<id>", "reasoning:<id>"
    // The texts of the text and reasoning parts, by part, grown apart from the parts: a large turn
    // has hundreds of thousands of deltas.
    std::map<std::size_t, std::string> texts_;
    // The part of each tool call by its id; entries stay, since the output arrives after the
    // input.
    std::map<std::string, std::size_t> tools_;
};

} // namespace

// Turns a script into events, one line at a time; blank lines and those starting with # are passed
// over. `values` fills the {{...}} places. A missing file or a bad line throws std::runtime_error,
// for a line with its path and number.
AssistantScript readScript(const std::string& name, const std::map<std::string, std::string>& values) {
    const std::string path = std::string(scriptFolder) + "/" + name + ".sse";
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("no assistant script at " + path);
    }
    AssistantScript script;
    std::chrono::milliseconds pause{0};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto fault = [&](const std::string& what) {
            return std::runtime_error(path + ":" + std::to_string(number) + ": " + what);
        };
        // Lets scripts with CRLF line ends through, and makes a line of spaces count as blank.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (line.empty() || line.starts_with("#")) {
            continue;
        }
        std::istringstream words(line);
        std::string directive;
        words >> directive;
        if (directive == "pause") {
            // Stays -1 when the line ends after the word, which is how a missing number is
            // noticed; 0 is accepted.
            long ms = -1;
            words >> ms;
            if (ms < 0) {
                throw fault("a pause needs its milliseconds");
            }
            // Pauses add up until an event takes them: "pause 100" and "pause 50" put 150 ms
            // before the next event, and the one after it starts from zero.
            pause += std::chrono::milliseconds(ms);
        } else if (directive == "hold") {
            script.hold = true;
        } else if (directive == "refuse") {
            int status = 0;
            words >> status;
            // The rest of the line is the body, spaces within it included.
            std::getline(words >> std::ws, script.refusalBody);
            if (status < 400 || status > 599) {
                throw fault("a refusal needs its status");
            }
            script.refusal = status;
        } else if (directive == "[DONE]") {
            // Not JSON, so it goes in before the placeholders and the parse check.
            script.events.push_back({pause, "[DONE]", 0});
            pause = {};
        } else {
            std::uint64_t fill = 0;
            std::string chunk = line;
            if (directive == "fill") {
                words >> fill;
                std::getline(words >> std::ws, chunk);
                // Zero is what marks an ordinary chunk in the event, so a fill may not have it.
                if (fill == 0) {
                    throw fault("a fill needs its size in bytes");
                }
            }
            chunk = replaced(chunk, values);
            try {
                // A trial parse with 1 in place of {{n}}; the event keeps the text with its mark.
                // The missing-type fault is no ParseError, so it passes the catch below.
                const OrderedJSON parsed =
                    OrderedJSON::parse(std::string_view(replaced(chunk, {{"n", "1"}})));
                if (!parsed.member("type") || !parsed.member("type")->stringValue()) {
                    throw fault("a chunk needs a string \"type\"");
                }
            } catch (const OrderedJSON::ParseError& error) {
                throw fault("not a JSON chunk: " + error.reason);
            }
            script.events.push_back({pause, chunk, fill});
            pause = {};
        }
    }
    return script;
}

// Walks the events once, building the steps to send and the finished message side by side. `gate`
// is called once for each event with a pause, in streaming order, even when pauseScale brings the
// wait to 0.
StreamedTurn streamOf(const AssistantScript& script, double pauseScale,
                      const std::function<std::string()>& gate) {
    StreamedTurn out;
    MessageFold fold;
    std::string pending;
    const auto flush = [&]() {
        if (!pending.empty()) {
            out.steps.push_back({std::move(pending), {}, {}});
        }
        // A moved-from string has no promised content, so it is cleared before being filled again.
        pending.clear();
    };
    for (const AssistantScript::Event& event : script.events) {
        if (event.pause.count() > 0) {
            // Text from before the pause must go out ahead of it, so it gets a step of its own.
            flush();
            // Rounded to whole milliseconds: 15 ms at a scale of 0.5 is 7.5 and becomes 8.
            const auto scaled =
                std::chrono::milliseconds(static_cast<long>(std::lround(event.pause.count() * pauseScale)));
            out.steps.push_back({{}, gate(), scaled});
        }
        if (event.fillBytes == 0) {
            pending += "data: " + event.data + "\n\n";
            // The end mark is streamed but is no part of the message.
            if (event.data != "[DONE]") {
                fold.apply(OrderedJSON::parse(std::string_view(event.data)));
            }
        } else {
            // The delta is read once, with a mark where the number goes.
            const OrderedJSON marked =
                OrderedJSON::parse(std::string_view(replaced(event.data, {{"n", "\\u0001"}})));
            const std::string type = marked.objectValue()->stringOrEmpty("type");
            const std::string kind = type.substr(0, type.find('-'));
            const std::string id = marked.objectValue()->stringOrEmpty("id");
            const std::string delta = marked.objectValue()->stringOrEmpty("delta");
            const bool grows = type == "text-delta" || type == "reasoning-delta";
            const std::size_t mark = event.data.find("{{n}}");
            // Looked up apart from `mark`: that one is an offset in the raw JSON, this one in the
            // decoded delta, and escapes make the two differ.
            const std::size_t deltaMark = delta.find('\x01');
            std::uint64_t written = 0;
            // Whole events are written until their bytes, "data: " and blank line included, reach
            // the size asked. With events of 50 bytes a fill of 120 writes three, 150 bytes in
            // all.
            for (std::uint64_t n = 1; written < event.fillBytes; ++n) {
                const std::string number = std::to_string(n);
                std::string line = "data: ";
                if (mark == std::string::npos) {
                    line += event.data;
                } else {
                    // The 5 is the length of "{{n}}".
                    line.append(event.data, 0, mark).append(number).append(event.data, mark + 5);
                }
                line += "\n\n";
                written += line.size();
                pending += line;
                // Flushed inside the loop, so a large fill becomes many steps instead of one huge
                // string.
                if (pending.size() >= stepLimit) {
                    flush();
                }
                if (grows) {
                    // The number may stand in another field than the delta; then each round adds
                    // the same text.
                    fold.grow(kind, id,
                              deltaMark == std::string::npos
                                  ? delta
                                  : delta.substr(0, deltaMark) + number + delta.substr(deltaMark + 1));
                }
            }
        }
        if (pending.size() >= stepLimit) {
            flush();
        }
    }
    flush();
    out.message = fold.message();
    return out;
}

// The names are file names without ".sse", the form readScript takes. A folder that cannot be
// opened gives an empty list instead of an exception.
std::vector<std::string> Assistant::scriptNames() {
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(scriptFolder, error)) {
        if (entry.path().extension() == ".sse") {
            out.push_back(entry.path().stem().string());
        }
    }
    // Directory iteration has no promised order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace korvane::testing::localservice
