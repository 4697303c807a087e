/*
 * Turns one assistant message into the ordered blocks a transcript shows. The message's parts are
 * grouped first, then a single-use layout walks the groups: reasoning, texts, pictures, questions
 * and choices become blocks at once, while other tool calls wait in a run. Adding a block flushes
 * the waiting run first, which keeps the steps, and then the entities they found, ahead of what
 * followed them. A last flush empties the run still open at the end of the message.
 */
#include "KorvaneAppCore/assistant/TobrinReplyBlock.h"

#include "KorvaneAppCore/assistant/ChatPictureCard.h"
#include "KorvaneAppCore/assistant/ChatToolPresentation.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneCore/assistant/AssistantPartGrouping.h"

#include <chrono>
#include <cmath>
#include <unordered_set>

namespace korvane {

namespace {

using Status = ChatToolPresentation::Status;
using StepState = TobrinReplyBlock::Step::State;

StepState stepState(Status status) {
    switch (status) {
    case Status::pending:
    case Status::awaitingApproval:
        return StepState::running;
    case Status::done:
    case Status::unknown:
        return StepState::done;
    case Status::failed:
    case Status::denied:
        break;
    }
    return StepState::failed;
}

std::optional<std::int64_t> thinkingSeconds(const AssistantPartGroup::Reasoning& reasoning) {
    if (!reasoning.startedAt || !reasoning.endedAt) {
        return std::nullopt;
    }
    // In floating point: two stamps centuries apart would overflow the clock's count.
    auto secondsOf = [](AssistantPartGroup::Date date) {
        return std::chrono::duration<double>(date.time_since_epoch()).count();
    };
    double seconds = secondsOf(*reasoning.endedAt) - secondsOf(*reasoning.startedAt);
    // Whatever took less than two seconds reads as one.
    auto rounded = static_cast<std::int64_t>(std::round(seconds));
    // Rounding comes first, so 1.4 seconds gives 1 and 2.6 gives 3. An end stamp before the start
    // makes the difference negative, and that also gives 1.
    return rounded < 2 ? 1 : rounded;
}

// The picture a tool's typed output offers as an entity: an edit's or a new journey cover's.
std::optional<AssistantEntity> offeredEntity(const AssistantToolPart& part) {
    if (!part.rendering || !part.rendering->payload) {
        return std::nullopt;
    }
    const auto& payload = *part.rendering->payload;
    if (const auto* edit = payload.as<ImageEditToolOutput>()) {
        return edit->generatedImageEntity();
    }
    if (const auto* cover = payload.as<AlbumCoverToolOutput>()) {
        return cover->generatedImageEntity();
    }
    return std::nullopt;
}

// The blocks of one message as they are laid out: tool steps gather into a run until any other
// block ends it, with the entities the run found right after it.
class BlockLayout {
public:
    // The message is held by reference and must outlive the layout, as it does in the single
    // expression of TobrinReplyBlock::blocks.
    explicit BlockLayout(const AssistantUIMessage& message)
        : message_(message) {}

    std::vector<TobrinReplyBlock> blocks() {
        for (const auto& group : AssistantPartGrouping::groups(message_)) {
            if (const auto* reasoning = std::get_if<AssistantPartGroup::Reasoning>(&group.value)) {
                addReasoning(*reasoning);
            } else {
                addPart(std::get<AssistantPartGroup::Part>(group.value));
            }
        }
        flush();
        // Moves the result out, so a layout serves one call.
        return std::move(blocks_);
    }

private:
    void addReasoning(const AssistantPartGroup::Reasoning& reasoning) {
        // Returning before append leaves the current run open, so tool steps on both sides of an
        // empty, finished thought stay in one run.
        if (reasoning.text.empty() && !reasoning.isStreaming) {
            return;
        }
        append(TobrinReplyBlock::Thinking{reasoning.id, reasoning.text, reasoning.isStreaming,
                                          thinkingSeconds(reasoning)});
    }

    void addPart(const AssistantPartGroup::Part& group) {
        if (const auto* text = group.part.as<AssistantTextPart>()) {
            if (!text->text.empty()) {
                append(TobrinReplyBlock::Text{group.id, text->text, text->isStreaming});
            }
            return;
        }
        if (const auto* tool = group.part.toolPart()) {
            addTool(group.id, *tool);
        }
    }

    void addTool(const std::string& id, const AssistantToolPart& part) {
        // Without the session's model or source: only whether there is a card counts here.
        if (ChatPictureCard::from(part, PictureTurn{})) {
            append(TobrinReplyBlock::Picture{id, part, message_.id});
            return;
        }
        ChatToolPresentation presentation(part);
        if (presentation.layout.kind == ChatToolPresentation::Layout::Case::askQuestions) {
            append(TobrinReplyBlock::Questions{id, part});
            return;
        }
        if (presentation.layout.kind == ChatToolPresentation::Layout::Case::chooseItem) {
            append(TobrinReplyBlock::Choice{id, part});
            return;
        }
        // The first step names the run. Later steps do not change it, so the identifiers of the
        // run's blocks hold as the run grows.
        if (pending_.empty()) {
            runID_ = id;
        }
        pending_.push_back(
            {id, toolStepText(presentation), stepState(presentation.status), presentation.failureMessage});
        // Only finished calls contribute entities; a failed or running call still has its line in
        // the run.
        if (presentation.status != Status::done) {
            return;
        }
        // The offered picture goes in ahead of the rendering's entities, so when both have the
        // same id this copy is the one uniqueEntities keeps.
        if (auto entity = offeredEntity(part)) {
            found_.push_back(std::move(*entity));
        }
        found_.insert(found_.end(), presentation.entities.begin(), presentation.entities.end());
    }

    void append(TobrinReplyBlock::Value block) {
        flush();
        blocks_.push_back({std::move(block)});
    }

    void flush() {
        if (!pending_.empty()) {
            blocks_.push_back({TobrinReplyBlock::Steps{"steps:" + runID_, std::move(pending_)}});
        }
        // A found entity comes from a step that was already added to the run, so runID_ belongs to
        // this run here.
        if (!found_.empty()) {
            blocks_.push_back(
                {TobrinReplyBlock::Entities{"found:" + runID_, TobrinReplyBlock::uniqueEntities(found_)}});
        }
        // A moved-from vector has unspecified contents. Clearing it makes the next run start
        // empty, which the runID_ test in addTool depends on.
        pending_.clear();
        found_.clear();
    }

    const AssistantUIMessage& message_;
    std::vector<TobrinReplyBlock> blocks_;
    std::vector<TobrinReplyBlock::Step> pending_;
    std::vector<AssistantEntity> found_;
    std::string runID_; // the first step of the current run; kept between runs
};

} // namespace

std::vector<TobrinReplyBlock> TobrinReplyBlock::blocks(const AssistantUIMessage& message) {
    return BlockLayout(message).blocks();
}

std::vector<AssistantEntity> TobrinReplyBlock::uniqueEntities(const std::vector<AssistantEntity>& entities) {
    std::vector<AssistantEntity> unique;
    std::unordered_set<std::string> seen;
    for (const auto& entity : entities) {
        if (seen.insert(entity.id()).second) {
            unique.push_back(entity);
        }
    }
    return unique;
}

} // namespace korvane
