/*
 * Builds one assistant message from the chunks of a stream, applied one at a time in the order
 * they arrive. apply dispatches on the chunk's kind to a handler, which edits message_.parts and
 * returns signals telling the caller what happened. Text and reasoning deltas find their part
 * through maps from stream id to part index, while tool chunks find theirs by call id, first in
 * the current step. Those maps hold positions, so code that erases parts must adjust or clear
 * them. changedPart_ names the part the last chunk touched, when there is one.
 */
#include "KorvaneCore/assistant/AssistantStreamReducer.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

using Chunk = AssistantStreamChunk;
using Signal = AssistantStreamSignal;
using Signals = AssistantStreamSignals;

// Shared results for the handlers. The empty list means the chunk left the message as it was; the
// other two differ only in the argument given to changed().
const Signals none;
const Signals structural{Signal::changed(true)};
const Signals grown{Signal::changed(false)};

// The part of that kind the stream writes, its index in `at`.
template <class Part>
Part* partAt(std::vector<AssistantMessagePart>& parts,
             const std::unordered_map<std::string, std::size_t>& active, const std::string& id,
             std::optional<std::size_t>& at) {
    // Three cases end in null: the id is not open, its index lies past the end, or the part there
    // is of another kind. In these `at` is left alone, so a dropped delta does not mark a part as
    // changed.
    const auto found = active.find(id);
    if (found == active.end() || found->second >= parts.size()) {
        return nullptr;
    }
    Part* part = parts[found->second].as<Part>();
    if (part) {
        at = found->second;
    }
    return part;
}

} // namespace

// These types have no reader of their own, so they arrive as Other chunks and applyOther keeps
// them as parts. Other types that arrive that way are dropped, including known ones that lacked a
// member.
const std::array<std::string_view, 4> AssistantStreamReducer::keptOtherTypes = {
    "custom", "source-url", "source-document", "reasoning-file"};

// The id given here holds until a start chunk brings a different one.
AssistantStreamReducer::AssistantStreamReducer(std::string messageId) {
    message_.id = std::move(messageId);
    message_.role = AssistantUIMessage::Role::assistant;
}

// Index of the first part after the last step start, or 0 when no step was begun. For step, text,
// tool, step, text the last step start is at 3, so the result is 4. If the step start is the last
// part, the result equals parts.size() and the step is empty.
std::size_t AssistantStreamReducer::currentStepStart() const noexcept {
    const auto& parts = message_.parts;
    for (std::size_t i = parts.size(); i > 0; --i) {
        if (parts[i - 1].as<AssistantStepStart>()) {
            return i;
        }
    }
    return 0;
}

// Without a value for dynamic a call of either sort matches; with one, a part with the same call
// id but the other flag is passed over.
std::optional<std::size_t>
AssistantStreamReducer::toolPartInCurrentStep(std::string_view toolCallId,
                                              std::optional<bool> dynamic) const noexcept {
    const auto& parts = message_.parts;
    for (std::size_t i = currentStepStart(); i < parts.size(); ++i) {
        const AssistantToolPart* tool = parts[i].toolPart();
        if (tool && tool->toolCallId == toolCallId && (!dynamic || tool->isDynamic == *dynamic)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> AssistantStreamReducer::toolPartIndex(std::string_view toolCallId) const noexcept {
    if (auto inStep = toolPartInCurrentStep(toolCallId, std::nullopt)) {
        return inStep;
    }
    // A call answered after its step ended, when a new step has begun meanwhile.
    const auto& parts = message_.parts;
    // Searches backwards so that, if a call id was used in several earlier steps, the latest one
    // gets the answer.
    for (std::size_t i = parts.size(); i > 0; --i) {
        const AssistantToolPart* tool = parts[i - 1].toolPart();
        if (tool && tool->toolCallId == toolCallId) {
            return i - 1;
        }
    }
    return std::nullopt;
}

// The pointer goes into the parts vector and must not be kept across an append or erase.
AssistantToolPart* AssistantStreamReducer::toolPartAt(std::size_t index) noexcept {
    return index < message_.parts.size() ? message_.parts[index].as<AssistantToolPart>() : nullptr;
}

// Updates the part at the index, or the one found in the current step, in place; otherwise appends
// a new one. Callers pass an index when the part may lie in an earlier step, where the search here
// would not find it and a second part would be added.
void AssistantStreamReducer::upsertToolPart(const ToolUpdate& update, bool dynamic,
                                            std::optional<std::size_t> index) {
    if (!index) {
        index = toolPartInCurrentStep(update.toolCallId, dynamic);
    }
    if (AssistantToolPart* part = index ? toolPartAt(*index) : nullptr) {
        update.apply(*part);
        changedPart_ = index;
        return;
    }
    append(update.makePart(dynamic));
}

void AssistantStreamReducer::mergeMetadata(const AssistantMessageMetadata& metadata) {
    // The first metadata is taken as it is, later metadata is merged into what is stored. After
    // this call message_.metadata always has a value, which the callers rely on when they
    // dereference it for the signal.
    message_.metadata = message_.metadata ? message_.metadata->merging(metadata) : metadata;
}

// May reallocate the vector, so pointers to parts taken before this call are no longer valid after
// it.
void AssistantStreamReducer::append(AssistantMessagePart part) {
    message_.parts.push_back(std::move(part));
    changedPart_ = message_.parts.size() - 1;
}

void AssistantStreamReducer::removePart(std::size_t index) {
    auto& parts = message_.parts;
    if (index >= parts.size()) {
        return;
    }
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the open streams pointing at their own parts. With streams at 1, 2 and 3, removing
    // part 2 closes the second and moves the third to 2. Entries at the index are erased before
    // the others shift, or the one from 3 would land on 2 and be erased as well.
    for (auto* active : {&activeTextParts_, &activeReasoningParts_}) {
        std::erase_if(*active, [&](const auto& entry) { return entry.second == index; });
        for (auto& entry : *active) {
            if (entry.second > index) {
                --entry.second;
            }
        }
    }
    // The remembered index may now mean another part or none.
    changedPart_.reset();
}

AssistantStreamSignals AssistantStreamReducer::apply(const AssistantStreamChunk& chunk, Date now) {
    // Cleared first, so that after a chunk which touches no single part the caller does not see
    // the index from the chunk before.
    changedPart_.reset();
    switch (chunk.kind()) {
    case Chunk::Case::start:
        return applyStart(*chunk.as<Chunk::Start>());
    case Chunk::Case::finish:
        return applyFinish(*chunk.as<Chunk::Finish>());
    // Abort and error only signal. Parts still streaming stay open until finishOpenParts is
    // called.
    case Chunk::Case::abort:
        return {Signal::Aborted{}};
    case Chunk::Case::error:
        return {Signal::Failed{AssistantTurnError::fromStreamError(chunk.as<Chunk::Error>()->errorText)}};
    case Chunk::Case::messageMetadata:
        return applyMessageMetadata(*chunk.as<Chunk::MessageMetadata>());
    case Chunk::Case::startStep:
        append(AssistantStepStart{});
        return grown;
    // Nothing to store: a step ends where the next step start is appended, and until then
    // currentStepStart still points into this one.
    case Chunk::Case::finishStep:
        return none;
    case Chunk::Case::resetStep:
        return applyResetStep();
    case Chunk::Case::textStart:
        return applyTextStart(*chunk.as<Chunk::TextStart>());
    case Chunk::Case::textDelta:
        return applyTextDelta(*chunk.as<Chunk::TextDelta>());
    case Chunk::Case::textEnd:
        return applyTextEnd(*chunk.as<Chunk::TextEnd>());
    case Chunk::Case::reasoningStart:
        return applyReasoningStart(*chunk.as<Chunk::ReasoningStart>(), now);
    case Chunk::Case::reasoningDelta:
        return applyReasoningDelta(*chunk.as<Chunk::ReasoningDelta>());
    case Chunk::Case::reasoningEnd:
        return applyReasoningEnd(*chunk.as<Chunk::ReasoningEnd>(), now);
    case Chunk::Case::file:
        return applyFile(*chunk.as<Chunk::File>());
    case Chunk::Case::data:
        return applyData(*chunk.as<Chunk::Data>());
    case Chunk::Case::other:
        return applyOther(*chunk.as<Chunk::Other>());
    // The tool chunks are what is left; applyTool sorts them out.
    default:
        return applyTool(chunk);
    }
}

AssistantStreamSignals AssistantStreamReducer::applyTool(const AssistantStreamChunk& chunk) {
    switch (chunk.kind()) {
    case Chunk::Case::toolInputStart:
        return applyToolInputStart(*chunk.as<Chunk::ToolInputStart>());
    case Chunk::Case::toolInputDelta:
        return applyToolInputDelta(*chunk.as<Chunk::ToolInputDelta>());
    case Chunk::Case::toolInputAvailable:
        return applyToolInputAvailable(*chunk.as<Chunk::ToolInputAvailable>());
    case Chunk::Case::toolInputError:
        return applyToolInputError(*chunk.as<Chunk::ToolInputError>());
    case Chunk::Case::toolOutputAvailable:
        return applyToolOutputAvailable(*chunk.as<Chunk::ToolOutputAvailable>());
    case Chunk::Case::toolOutputError:
        return applyToolOutputError(*chunk.as<Chunk::ToolOutputError>());
    case Chunk::Case::toolOutputDenied:
        return applyToolOutputDenied(*chunk.as<Chunk::ToolOutputDenied>());
    case Chunk::Case::toolApprovalRequest:
        return applyToolApprovalRequest(*chunk.as<Chunk::ToolApprovalRequest>());
    case Chunk::Case::toolApprovalResponse:
        return applyToolApprovalResponse(*chunk.as<Chunk::ToolApprovalResponse>());
    default:
        return none;
    }
}

// Can return no signal, one or two: a new id and metadata are reported separately, and an id equal
// to the present one is not reported at all.
AssistantStreamSignals AssistantStreamReducer::applyStart(const AssistantStreamChunk::Start& start) {
    Signals signals;
    if (start.messageId && *start.messageId != message_.id) {
        message_.id = *start.messageId;
        signals.push_back(Signal::changed(true));
    }
    if (start.metadata) {
        mergeMetadata(*start.metadata);
        // Carries the merged metadata of the whole message, not only what this chunk brought.
        signals.push_back(Signal::Metadata{*message_.metadata});
    }
    return signals;
}

AssistantStreamSignals AssistantStreamReducer::applyFinish(const AssistantStreamChunk::Finish& finish) {
    Signals signals;
    if (finish.metadata) {
        mergeMetadata(*finish.metadata);
        signals.push_back(Signal::Metadata{*message_.metadata});
    }
    // Comes after the metadata, so a caller handling signals in order has the final metadata
    // before it learns of the end.
    signals.push_back(Signal::Finished{});
    return signals;
}

AssistantStreamSignals
AssistantStreamReducer::applyMessageMetadata(const AssistantStreamChunk::MessageMetadata& chunk) {
    if (!chunk.metadata) {
        return none;
    }
    mergeMetadata(*chunk.metadata);
    return {Signal::Metadata{*message_.metadata}};
}

AssistantStreamSignals AssistantStreamReducer::applyResetStep() {
    // Cleared even if no part is erased below, since a stream or call opened before the reset must
    // be started again to receive deltas. Kept indexes could also point at parts that are gone, or
    // at new ones put in their place.
    activeTextParts_.clear();
    activeReasoningParts_.clear();
    partialToolCalls_.clear();
    auto& parts = message_.parts;
    const std::size_t start = currentStepStart();
    if (start >= parts.size()) {
        return none;
    }
    // The step start itself stays, as the start index lies just behind it: step, text, step, text,
    // tool gives 3, so parts 3 and 4 go. Without a step start the whole list is emptied.
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(start), parts.end());
    return structural;
}

AssistantStreamSignals AssistantStreamReducer::applyTextStart(const AssistantStreamChunk::TextStart& start) {
    // The size before the append is the index the new part will get, so this must come first. An
    // id used again now leads to the new part.
    activeTextParts_.insert_or_assign(start.id, message_.parts.size());
    append(AssistantTextPart{"", true});
    return structural;
}

AssistantStreamSignals AssistantStreamReducer::applyTextDelta(const AssistantStreamChunk::TextDelta& delta) {
    auto* text = partAt<AssistantTextPart>(message_.parts, activeTextParts_, delta.id, changedPart_);
    if (!text) {
        return none;
    }
    text->text += delta.delta;
    return grown;
}

AssistantStreamSignals AssistantStreamReducer::applyTextEnd(const AssistantStreamChunk::TextEnd& end) {
    auto* text = partAt<AssistantTextPart>(message_.parts, activeTextParts_, end.id, changedPart_);
    // The id is closed whether or not its part was found, so a later delta under it is dropped.
    // The pointer above leads into the parts, not into this map, and outlives the erase.
    activeTextParts_.erase(end.id);
    if (!text) {
        return none;
    }
    text->isStreaming = false;
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyReasoningStart(const AssistantStreamChunk::ReasoningStart& start, Date now) {
    activeReasoningParts_.insert_or_assign(start.id, message_.parts.size());
    // The time passed to apply becomes the start time, and the end time stays empty until
    // applyReasoningEnd or finishOpenParts sets it.
    append(AssistantReasoningPart{"", true, now, std::nullopt});
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyReasoningDelta(const AssistantStreamChunk::ReasoningDelta& delta) {
    auto* reasoning =
        partAt<AssistantReasoningPart>(message_.parts, activeReasoningParts_, delta.id, changedPart_);
    if (!reasoning) {
        return none;
    }
    reasoning->text += delta.delta;
    return grown;
}

AssistantStreamSignals
AssistantStreamReducer::applyReasoningEnd(const AssistantStreamChunk::ReasoningEnd& end, Date now) {
    auto* reasoning =
        partAt<AssistantReasoningPart>(message_.parts, activeReasoningParts_, end.id, changedPart_);
    activeReasoningParts_.erase(end.id);
    if (!reasoning) {
        return none;
    }
    reasoning->isStreaming = false;
    reasoning->endedAt = now;
    return structural;
}

AssistantStreamSignals AssistantStreamReducer::applyFile(const AssistantStreamChunk::File& file) {
    // The part takes the media type before the url, the reverse of the chunk's order. Both are
    // strings, so a swap would still compile.
    append(AssistantFilePart{file.mediaType, file.url, std::nullopt});
    return structural;
}

AssistantStreamSignals AssistantStreamReducer::applyOther(const AssistantStreamChunk::Other& other) {
    if (std::find(keptOtherTypes.begin(), keptOtherTypes.end(), other.type) == keptOtherTypes.end()) {
        return none;
    }
    append(AssistantOtherPart{other.type, other.raw});
    return structural;
}

AssistantStreamSignals AssistantStreamReducer::applyData(const AssistantStreamChunk::Data& data) {
    if (data.transient) {
        return none;
    }
    if ("data-" + data.name == AssistantMessagePart::contextRefType) {
        try {
            // The decoding runs before the append, so when it throws the parts are unchanged and
            // the chunk is ignored.
            append(data.data.decode<AssistantContextRefData>());
        } catch (const JSONValue::DecodingError&) {
            return none;
        }
        return structural;
    }
    AssistantDataPart part{data.name, data.id, data.data};
    // A data chunk with an id replaces the part of the same name and id anywhere in the message,
    // also in an earlier step: two chunks named "usage" with id "a" leave one part, holding the
    // later data. Without an id nothing is replaced and another part is appended.
    if (data.id) {
        for (std::size_t i = 0; i < message_.parts.size(); ++i) {
            auto* stored = message_.parts[i].as<AssistantDataPart>();
            if (stored && stored->name == data.name && stored->id == data.id) {
                *stored = std::move(part);
                changedPart_ = i;
                return grown;
            }
        }
    }
    append(std::move(part));
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolInputStart(const AssistantStreamChunk::ToolInputStart& start) {
    // Deltas bring only the call id and text, so the name, flag and title are kept here for them.
    // A repeated start for the same call discards the input text gathered so far.
    partialToolCalls_.insert_or_assign(start.toolCallId,
                                       PartialToolCall{"", start.toolName, start.dynamic, start.title});
    upsertToolPart(ToolUpdate::inputStart(start.toolCallId, start.toolName, start.title), start.dynamic,
                   std::nullopt);
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolInputDelta(const AssistantStreamChunk::ToolInputDelta& delta) {
    const auto found = partialToolCalls_.find(delta.toolCallId);
    if (found == partialToolCalls_.end()) {
        return none;
    }
    PartialToolCall& partial = found->second;
    // Searches with the flag remembered from the start chunk, so the delta reaches the part that
    // start made.
    if (auto index = toolPartInCurrentStep(delta.toolCallId, partial.dynamic)) {
        partial.appendDelta(delta.inputTextDelta, *message_.parts[*index].as<AssistantToolPart>());
        changedPart_ = index;
        return grown;
    }
    // The call was started but has no part in the current step, as when a new step began in
    // between. The remembered name, flag and title are enough to make one, and the gathered text
    // goes on growing.
    append(partial.appendDelta(delta.inputTextDelta, delta.toolCallId));
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolInputAvailable(const AssistantStreamChunk::ToolInputAvailable& available) {
    upsertToolPart(ToolUpdate::inputAvailable(available.toolCallId, available.toolName, available.title,
                                              available.input),
                   available.dynamic, std::nullopt);
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolInputError(const AssistantStreamChunk::ToolInputError& error) {
    bool dynamic = error.dynamic;
    // The flag of a part already in the step wins over the chunk's. If the part is dynamic and the
    // error chunk has no "dynamic", it reads as false; searching with that would miss the part and
    // add a second one for the same call.
    if (auto index = toolPartInCurrentStep(error.toolCallId, std::nullopt)) {
        dynamic = message_.parts[*index].toolPart()->isDynamic;
    }
    upsertToolPart(
        ToolUpdate::inputError(error.toolCallId, error.toolName, error.input, error.errorText, dynamic),
        dynamic, std::nullopt);
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolOutputAvailable(const AssistantStreamChunk::ToolOutputAvailable& output) {
    // Output chunks carry no tool name or input, so the update is built from the existing part. An
    // output for an unknown call has nothing to build on and is dropped.
    const auto index = toolPartIndex(output.toolCallId);
    if (!index) {
        return none;
    }
    const AssistantToolPart& part = *toolPartAt(*index);
    upsertToolPart(ToolUpdate::outputAvailable(part, output.output, output.preliminary), part.isDynamic,
                   index);
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolOutputError(const AssistantStreamChunk::ToolOutputError& error) {
    const auto index = toolPartIndex(error.toolCallId);
    if (!index) {
        return none;
    }
    const AssistantToolPart& part = *toolPartAt(*index);
    upsertToolPart(ToolUpdate::outputError(part, error.errorText), part.isDynamic, index);
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolOutputDenied(const AssistantStreamChunk::ToolOutputDenied& denied) {
    const auto index = toolPartIndex(denied.toolCallId);
    if (!index) {
        return none;
    }
    AssistantToolPart& part = *toolPartAt(*index);
    // Written directly and not through a ToolUpdate, with the rendering cleared in the same step
    // so that the part does not keep what it held before the denial.
    part.state = AssistantToolState::Case::outputDenied;
    part.rendering.reset();
    changedPart_ = index;
    return structural;
}

AssistantStreamSignals
AssistantStreamReducer::applyToolApprovalRequest(const AssistantStreamChunk::ToolApprovalRequest& request) {
    const auto index = toolPartIndex(request.toolCallId);
    if (!index) {
        return none;
    }
    // Puts the approval id on the part. applyToolApprovalResponse later finds the part by that id
    // alone.
    toolPartAt(*index)->requestApproval(request.approvalId);
    changedPart_ = index;
    return structural;
}

AssistantStreamSignals AssistantStreamReducer::applyToolApprovalResponse(
    const AssistantStreamChunk::ToolApprovalResponse& response) {
    // The response names only the approval, not the call, so parts of all steps are searched for a
    // tool whose approval has this text as "id". The first match is answered and the search ends.
    for (std::size_t i = 0; i < message_.parts.size(); ++i) {
        auto* tool = message_.parts[i].as<AssistantToolPart>();
        const JSONValue* id = tool && tool->approval ? (*tool->approval)["id"] : nullptr;
        if (id && id->stringValue() && *id->stringValue() == response.approvalId) {
            tool->respondToApproval(response.approvalId, response.approved, response.reason);
            changedPart_ = i;
            return structural;
        }
    }
    return none;
}

// Closes text and reasoning the stream left open and tells whether a part was changed. A second
// call finds nothing open and returns false. Tool parts are not touched.
bool AssistantStreamReducer::finishOpenParts(Date now) {
    bool changed = false;
    for (auto& part : message_.parts) {
        if (auto* text = part.as<AssistantTextPart>(); text && text->isStreaming) {
            text->isStreaming = false;
            changed = true;
        } else if (auto* reasoning = part.as<AssistantReasoningPart>();
                   reasoning && (reasoning->isStreaming || (reasoning->startedAt && !reasoning->endedAt))) {
            reasoning->isStreaming = false;
            // Reasoning can be marked as streaming and already have an end time; that time is
            // kept.
            if (!reasoning->endedAt) {
                reasoning->endedAt = now;
            }
            changed = true;
        }
    }
    // With the parts closed, a delta that still arrives for an old id is dropped instead of
    // growing a finished part.
    activeTextParts_.clear();
    activeReasoningParts_.clear();
    return changed;
}

} // namespace korvane
