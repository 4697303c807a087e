#pragma once

#include "KorvaneCore/assistant/AssistantStreamChunk.h"
#include "KorvaneCore/assistant/AssistantStreamSignal.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/assistant/PartialToolCall.h"
#include "KorvaneCore/assistant/ToolUpdate.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

// Folds one turn's chunks, in arrival order, into the live assistant message, and says for each
// chunk what happened. A plain value owned by the turn's task: no input or output, never throws;
// a chunk it cannot place changes nothing and gives no signal. Finish, error and abort chunks
// only signal: stopping is the owner's decision.
class AssistantStreamReducer {
public:
    using Date = std::chrono::system_clock::time_point;
    using PartialToolCall = korvane::PartialToolCall;
    using ToolUpdate = korvane::ToolUpdate;

    // The only `other` chunk types that become parts.
    static const std::array<std::string_view, 4> keptOtherTypes;

    // An assistant message with the id and nothing else.
    explicit AssistantStreamReducer(std::string messageId);

    const AssistantUIMessage& message() const noexcept { return message_; }
    // Stream id to the index of the part it writes.
    const std::unordered_map<std::string, std::size_t>& activeTextParts() const noexcept {
        return activeTextParts_;
    }
    const std::unordered_map<std::string, std::size_t>& activeReasoningParts() const noexcept {
        return activeReasoningParts_;
    }
    const std::unordered_map<std::string, PartialToolCall>& partialToolCalls() const noexcept {
        return partialToolCalls_;
    }

    // `now` dates the start and end of reasoning.
    AssistantStreamSignals apply(const AssistantStreamChunk& chunk, Date now);
    // The part the last `apply` appended or changed in place; none when it changed no part or
    // removed some. What its owner re-measures after each chunk.
    std::optional<std::size_t> changedPart() const noexcept { return changedPart_; }
    // Takes a part out (its owner will not keep it): streams that wrote to it are forgotten, and
    // the later parts' streams follow them down.
    void removePart(std::size_t index);
    // Closes the text and reasoning parts still streaming and forgets their streams; true when a
    // part changed. Partial tool calls stay.
    bool finishOpenParts(Date now);

    // Just after the last step marker; 0 when there is none.
    std::size_t currentStepStart() const noexcept;
    // The call's part in the current step, else its last part in the whole message.
    std::optional<std::size_t> toolPartIndex(std::string_view toolCallId) const noexcept;

private:
    // The part at `index`, or the call's part in the current step with that dynamic flag; a new
    // part when there is none.
    void upsertToolPart(const ToolUpdate& update, bool dynamic, std::optional<std::size_t> index);
    std::optional<std::size_t> toolPartInCurrentStep(std::string_view toolCallId,
                                                     std::optional<bool> dynamic) const noexcept;
    AssistantToolPart* toolPartAt(std::size_t index) noexcept;
    void mergeMetadata(const AssistantMessageMetadata& metadata);
    void append(AssistantMessagePart part);

    // One step per kind of chunk, each with what `apply` gives for it.
    using Signals = AssistantStreamSignals;
    using Chunk = AssistantStreamChunk;
    Signals applyStart(const Chunk::Start& start);
    Signals applyFinish(const Chunk::Finish& finish);
    Signals applyMessageMetadata(const Chunk::MessageMetadata& chunk);
    Signals applyResetStep();
    Signals applyTextStart(const Chunk::TextStart& start);
    Signals applyTextDelta(const Chunk::TextDelta& delta);
    Signals applyTextEnd(const Chunk::TextEnd& end);
    Signals applyReasoningStart(const Chunk::ReasoningStart& start, Date now);
    Signals applyReasoningDelta(const Chunk::ReasoningDelta& delta);
    Signals applyReasoningEnd(const Chunk::ReasoningEnd& end, Date now);
    Signals applyFile(const Chunk::File& file);
    Signals applyOther(const Chunk::Other& other);
    Signals applyData(const Chunk::Data& data);
    Signals applyTool(const Chunk& chunk);
    Signals applyToolInputStart(const Chunk::ToolInputStart& start);
    Signals applyToolInputDelta(const Chunk::ToolInputDelta& delta);
    Signals applyToolInputAvailable(const Chunk::ToolInputAvailable& available);
    Signals applyToolInputError(const Chunk::ToolInputError& error);
    Signals applyToolOutputAvailable(const Chunk::ToolOutputAvailable& output);
    Signals applyToolOutputError(const Chunk::ToolOutputError& error);
    Signals applyToolOutputDenied(const Chunk::ToolOutputDenied& denied);
    Signals applyToolApprovalRequest(const Chunk::ToolApprovalRequest& request);
    Signals applyToolApprovalResponse(const Chunk::ToolApprovalResponse& response);

    AssistantUIMessage message_;
    std::unordered_map<std::string, std::size_t> activeTextParts_;
    std::unordered_map<std::string, std::size_t> activeReasoningParts_;
    std::unordered_map<std::string, PartialToolCall> partialToolCalls_;
    std::optional<std::size_t> changedPart_;
};

} // namespace korvane
