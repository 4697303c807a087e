#include "KorvaneCore/assistant/AssistantStreamReducer.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

using Chunk = AssistantStreamChunk;
using Signal = AssistantStreamSignal;
using Signals = AssistantStreamSignals;

const Signals none;
const Signals structural{Signal::changed(true)};
const Signals grown{Signal::changed(false)};

// The part of that kind the stream writes, its index in `at`.
template <class Part>
Part* partAt(std::vector<AssistantMessagePart>& parts,
             const std::unordered_map<std::string, std::size_t>& active, const std::string& id,
             std::optional<std::size_t>& at) {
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

const std::array<std::string_view, 4> AssistantStreamReducer::keptOtherTypes = {
    "custom", "source-url", "source-document", "reasoning-file"};

AssistantStreamReducer::AssistantStreamReducer(std::string messageId) {
    message_.id = std::move(messageId);
    message_.role = AssistantUIMessage::Role::assistant;
}

std::size_t AssistantStreamReducer::currentStepStart() const noexcept {
    const auto& parts = message_.parts;
    for (std::size_t i = parts.size(); i > 0; --i) {
        if (parts[i - 1].as<AssistantStepStart>()) {
            return i;
        }
    }
    return 0;
}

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
    for (std::size_t i = parts.size(); i > 0; --i) {
        const AssistantToolPart* tool = parts[i - 1].toolPart();
        if (tool && tool->toolCallId == toolCallId) {
            return i - 1;
        }
    }
    return std::nullopt;
}

AssistantToolPart* AssistantStreamReducer::toolPartAt(std::size_t index) noexcept {
    return index < message_.parts.size() ? message_.parts[index].as<AssistantToolPart>() : nullptr;
}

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
    message_.metadata = message_.metadata ? message_.metadata->merging(metadata) : metadata;
}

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
    for (auto* active : {&activeTextParts_, &activeReasoningParts_}) {
        std::erase_if(*active, [&](const auto& entry) { return entry.second == index; });
        for (auto& entry : *active) {
            if (entry.second > index) {
                --entry.second;
            }
        }
    }
    changedPart_.reset();
}

AssistantStreamSignals AssistantStreamReducer::apply(const AssistantStreamChunk& chunk, Date now) {
    auto& parts = message_.parts;
    changedPart_.reset();
    switch (chunk.kind()) {
    case Chunk::Case::start: {
        const auto& start = *chunk.as<Chunk::Start>();
        Signals signals;
        if (start.messageId && *start.messageId != message_.id) {
            message_.id = *start.messageId;
            signals.push_back(Signal::changed(true));
        }
        if (start.metadata) {
            mergeMetadata(*start.metadata);
            signals.push_back(Signal::Metadata{*message_.metadata});
        }
        return signals;
    }
    case Chunk::Case::finish: {
        const auto& finish = *chunk.as<Chunk::Finish>();
        Signals signals;
        if (finish.metadata) {
            mergeMetadata(*finish.metadata);
            signals.push_back(Signal::Metadata{*message_.metadata});
        }
        signals.push_back(Signal::Finished{});
        return signals;
    }
    case Chunk::Case::abort:
        return {Signal::Aborted{}};
    case Chunk::Case::error:
        return {Signal::Failed{AssistantTurnError::fromStreamError(chunk.as<Chunk::Error>()->errorText)}};
    case Chunk::Case::messageMetadata: {
        const auto& metadata = chunk.as<Chunk::MessageMetadata>()->metadata;
        if (!metadata) {
            return none;
        }
        mergeMetadata(*metadata);
        return {Signal::Metadata{*message_.metadata}};
    }
    case Chunk::Case::startStep:
        append(AssistantStepStart{});
        return grown;
    case Chunk::Case::finishStep:
        return none;
    case Chunk::Case::resetStep: {
        activeTextParts_.clear();
        activeReasoningParts_.clear();
        partialToolCalls_.clear();
        const std::size_t start = currentStepStart();
        if (start >= parts.size()) {
            return none;
        }
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(start), parts.end());
        return structural;
    }
    case Chunk::Case::textStart:
        activeTextParts_.insert_or_assign(chunk.as<Chunk::TextStart>()->id, parts.size());
        append(AssistantTextPart{"", true});
        return structural;
    case Chunk::Case::textDelta: {
        const auto& delta = *chunk.as<Chunk::TextDelta>();
        auto* text = partAt<AssistantTextPart>(parts, activeTextParts_, delta.id, changedPart_);
        if (!text) {
            return none;
        }
        text->text += delta.delta;
        return grown;
    }
    case Chunk::Case::textEnd: {
        const auto& id = chunk.as<Chunk::TextEnd>()->id;
        auto* text = partAt<AssistantTextPart>(parts, activeTextParts_, id, changedPart_);
        activeTextParts_.erase(id);
        if (!text) {
            return none;
        }
        text->isStreaming = false;
        return structural;
    }
    case Chunk::Case::reasoningStart:
        activeReasoningParts_.insert_or_assign(chunk.as<Chunk::ReasoningStart>()->id, parts.size());
        append(AssistantReasoningPart{"", true, now, std::nullopt});
        return structural;
    case Chunk::Case::reasoningDelta: {
        const auto& delta = *chunk.as<Chunk::ReasoningDelta>();
        auto* reasoning =
            partAt<AssistantReasoningPart>(parts, activeReasoningParts_, delta.id, changedPart_);
        if (!reasoning) {
            return none;
        }
        reasoning->text += delta.delta;
        return grown;
    }
    case Chunk::Case::reasoningEnd: {
        const auto& id = chunk.as<Chunk::ReasoningEnd>()->id;
        auto* reasoning = partAt<AssistantReasoningPart>(parts, activeReasoningParts_, id, changedPart_);
        activeReasoningParts_.erase(id);
        if (!reasoning) {
            return none;
        }
        reasoning->isStreaming = false;
        reasoning->endedAt = now;
        return structural;
    }
    case Chunk::Case::file: {
        const auto& file = *chunk.as<Chunk::File>();
        append(AssistantFilePart{file.mediaType, file.url, std::nullopt});
        return structural;
    }
    case Chunk::Case::data:
        return applyData(*chunk.as<Chunk::Data>());
    case Chunk::Case::other: {
        const auto& other = *chunk.as<Chunk::Other>();
        if (std::find(keptOtherTypes.begin(), keptOtherTypes.end(), other.type) == keptOtherTypes.end()) {
            return none;
        }
        append(AssistantOtherPart{other.type, other.raw});
        return structural;
    }
    default:
        return applyTool(chunk);
    }
}

AssistantStreamSignals AssistantStreamReducer::applyData(const AssistantStreamChunk::Data& data) {
    if (data.transient) {
        return none;
    }
    if ("data-" + data.name == AssistantMessagePart::contextRefType) {
        try {
            append(data.data.decode<AssistantContextRefData>());
        } catch (const JSONValue::DecodingError&) {
            return none;
        }
        return structural;
    }
    AssistantDataPart part{data.name, data.id, data.data};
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

AssistantStreamSignals AssistantStreamReducer::applyTool(const AssistantStreamChunk& chunk) {
    switch (chunk.kind()) {
    case Chunk::Case::toolInputStart: {
        const auto& start = *chunk.as<Chunk::ToolInputStart>();
        partialToolCalls_.insert_or_assign(start.toolCallId,
                                           PartialToolCall{"", start.toolName, start.dynamic, start.title});
        upsertToolPart(ToolUpdate::inputStart(start.toolCallId, start.toolName, start.title), start.dynamic,
                       std::nullopt);
        return structural;
    }
    case Chunk::Case::toolInputDelta: {
        const auto& delta = *chunk.as<Chunk::ToolInputDelta>();
        const auto found = partialToolCalls_.find(delta.toolCallId);
        if (found == partialToolCalls_.end()) {
            return none;
        }
        PartialToolCall& partial = found->second;
        if (auto index = toolPartInCurrentStep(delta.toolCallId, partial.dynamic)) {
            partial.appendDelta(delta.inputTextDelta, *message_.parts[*index].as<AssistantToolPart>());
            changedPart_ = index;
            return grown;
        }
        append(partial.appendDelta(delta.inputTextDelta, delta.toolCallId));
        return structural;
    }
    case Chunk::Case::toolInputAvailable: {
        const auto& available = *chunk.as<Chunk::ToolInputAvailable>();
        upsertToolPart(ToolUpdate::inputAvailable(available.toolCallId, available.toolName, available.title,
                                                  available.input),
                       available.dynamic, std::nullopt);
        return structural;
    }
    case Chunk::Case::toolInputError: {
        const auto& error = *chunk.as<Chunk::ToolInputError>();
        bool dynamic = error.dynamic;
        if (auto index = toolPartInCurrentStep(error.toolCallId, std::nullopt)) {
            dynamic = message_.parts[*index].toolPart()->isDynamic;
        }
        upsertToolPart(
            ToolUpdate::inputError(error.toolCallId, error.toolName, error.input, error.errorText, dynamic),
            dynamic, std::nullopt);
        return structural;
    }
    case Chunk::Case::toolOutputAvailable: {
        const auto& output = *chunk.as<Chunk::ToolOutputAvailable>();
        const auto index = toolPartIndex(output.toolCallId);
        if (!index) {
            return none;
        }
        const AssistantToolPart& part = *toolPartAt(*index);
        upsertToolPart(ToolUpdate::outputAvailable(part, output.output, output.preliminary), part.isDynamic,
                       index);
        return structural;
    }
    case Chunk::Case::toolOutputError: {
        const auto& error = *chunk.as<Chunk::ToolOutputError>();
        const auto index = toolPartIndex(error.toolCallId);
        if (!index) {
            return none;
        }
        const AssistantToolPart& part = *toolPartAt(*index);
        upsertToolPart(ToolUpdate::outputError(part, error.errorText), part.isDynamic, index);
        return structural;
    }
    case Chunk::Case::toolOutputDenied: {
        const auto index = toolPartIndex(chunk.as<Chunk::ToolOutputDenied>()->toolCallId);
        if (!index) {
            return none;
        }
        AssistantToolPart& part = *toolPartAt(*index);
        part.state = AssistantToolState::Case::outputDenied;
        part.rendering.reset();
        changedPart_ = index;
        return structural;
    }
    case Chunk::Case::toolApprovalRequest: {
        const auto& request = *chunk.as<Chunk::ToolApprovalRequest>();
        const auto index = toolPartIndex(request.toolCallId);
        if (!index) {
            return none;
        }
        toolPartAt(*index)->requestApproval(request.approvalId);
        changedPart_ = index;
        return structural;
    }
    case Chunk::Case::toolApprovalResponse: {
        const auto& response = *chunk.as<Chunk::ToolApprovalResponse>();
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
    default:
        return none;
    }
}

bool AssistantStreamReducer::finishOpenParts(Date now) {
    bool changed = false;
    for (auto& part : message_.parts) {
        if (auto* text = part.as<AssistantTextPart>(); text && text->isStreaming) {
            text->isStreaming = false;
            changed = true;
        } else if (auto* reasoning = part.as<AssistantReasoningPart>();
                   reasoning && (reasoning->isStreaming || (reasoning->startedAt && !reasoning->endedAt))) {
            reasoning->isStreaming = false;
            if (!reasoning->endedAt) {
                reasoning->endedAt = now;
            }
            changed = true;
        }
    }
    activeTextParts_.clear();
    activeReasoningParts_.clear();
    return changed;
}

} // namespace korvane
