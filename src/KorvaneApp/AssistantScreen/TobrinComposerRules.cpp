/*
 * Turns the state of a chat session into plain values that a composer can draw, without touching a
 * widget or keeping anything between calls. The identifier and the content of a tray chip work as
 * a pair: the caller looks the identifier up first and asks for the content only when no chip with
 * it exists. What a content shows therefore has to be covered by the identifier, or a chip would
 * go on showing old data. The other functions are asked afresh at each refresh, and their results
 * replace the earlier ones whole.
 */
#include "KorvaneApp/AssistantScreen/TobrinComposerRules.h"

#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/ChatSkillQuery.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"

#include <algorithm>
#include <cmath>

namespace korvane::TobrinComposerRules {

InputHeight inputHeight(double usedHeight, double lineHeight) {
    const double content = usedHeight + verticalInsets;
    const double target =
        std::min(maximumLines * lineHeight + verticalInsets, std::max(lineHeight + verticalInsets, content));
    // The extra point absorbs rounding: a content of 164.5 against a target of 164 does not bring
    // up a scroller.
    return {target, target + 1 < content};
}

// A difference of exactly 0.5 still counts as no change. Setting a height causes another layout
// and another measurement, so tiny differences must not count.
bool heightChanges(double current, double target) {
    return std::abs(current - target) > 0.5;
}

std::string chipIdentifier(const AssistantContextRefData& ref) {
    // The reference as it travels holds exactly what the chip shows of it.
    return "ref:" + TobrinDrag::encode(ref);
}

// The prefix keeps files apart from references and skills, as the composer holds the chips of the
// three kinds in one map. A chip is not updated in place, so the upload state is part of the text:
// going from "uploading" to "failed" gives a new identifier and so a new chip.
std::string chipIdentifier(const ChatAttachmentStore::Item& item) {
    std::string state;
    switch (item.status.state) {
    case ChatAttachmentStore::Status::Case::uploading:
        state = "uploading";
        break;
    case ChatAttachmentStore::Status::Case::ready:
        state = "ready";
        break;
    case ChatAttachmentStore::Status::Case::failed:
        state = "failed";
        break;
    }
    return "file:" + item.id + ":" + state + ":" + (item.localPreview ? "preview" : "plain") + ":" +
           item.mediaType + ":" + item.filename;
}

std::string chipIdentifier(const AssistantSkillOption& skill) {
    return "skill:" + std::to_string(skill.id) + ":" + skill.slug;
}

TobrinChipView::Content chipContent(const AssistantContextRefData& ref) {
    TobrinChipView::Content content;
    content.title = refDisplayLabel(ref);
    content.entityImage = ref.thumbnail;
    content.symbol = ChatEntityPresentation::kindSymbol(ref.kind);
    content.removeLabel = TobrinTexts::format("chat.contextRefs.remove %@", {content.title});
    return content;
}

TobrinChipView::Content chipContent(const ChatAttachmentStore::Item& item) {
    TobrinChipView::Content content;
    content.title = item.isFailed()
                        ? item.filename + " — " + TobrinTexts::text("chat.attachments.failedShort")
                        : item.filename;
    content.symbol = item.isImage() ? "photo" : "doc.richtext";
    content.tone = item.isFailed() ? TobrinChipView::Tone::danger : TobrinChipView::Tone::neutral;
    content.loading = item.isUploading();
    // Takes the bare file name, not the title, so that the failure wording does not end up in the
    // label.
    content.removeLabel = TobrinTexts::format("chat.attachments.remove %@", {item.filename});
    return content;
}

TobrinChipView::Content chipContent(const AssistantSkillOption& skill) {
    TobrinChipView::Content content;
    content.title = skill.command();
    content.symbol = "sparkles";
    content.tone = TobrinChipView::Tone::accent;
    content.removeLabel = TobrinTexts::text("chat.composer.removeSkill");
    return content;
}

std::vector<ModeChip> modeChips(const ChatSessionModel& session) {
    std::vector<ModeChip> chips;
    if (session.showsPlanModeChip()) {
        ModeChip plan{ModeChip::Kind::plan, {}};
        plan.content.title = TobrinTexts::text("tobrinStudio.planMode");
        plan.content.symbol = "list.bullet.clipboard";
        plan.content.tone = TobrinChipView::Tone::accent;
        plan.content.removeLabel = "Turn off Plan mode";
        chips.push_back(std::move(plan));
    }
    if (session.hasCustomModelSettings()) {
        // Custom settings alone do not make a chip: when the session can name no selected model
        // there is no title to show, and the chip is left out.
        if (const auto model = session.selectedModel()) {
            ModeChip chip{ModeChip::Kind::model, {}};
            chip.content.title = model->label;
            // The effort is named only where the model offers a choice. A model with one effort
            // shows its label alone, one with two or more shows the label, a dot and the effort.
            if (const auto effort = session.selectedEffort(); effort && model->efforts.size() >= 2) {
                chip.content.title +=
                    " · " + TobrinTexts::text("tobrinStudio.effort." + std::string(wireWord(*effort)));
            }
            chip.content.symbol = "cpu";
            chip.content.removeLabel = "Use the default model";
            chips.push_back(std::move(chip));
        }
    }
    if (const auto label = session.customImageModelLabel()) {
        ModeChip chip{ModeChip::Kind::pictureModel, {}};
        chip.content.title = *label;
        chip.content.symbol = "wand.and.stars";
        chip.content.removeLabel = TobrinTexts::text("tobrinStudio.chip.pictureModelReset");
        chips.push_back(std::move(chip));
    }
    return chips;
}

SkillList skillList(const std::optional<std::string>& query, const std::vector<AssistantSkillOption>& skills,
                    bool loaded) {
    // No query and an empty query differ: without one the list stays hidden, while an empty string
    // still shows it.
    if (!query) {
        return {};
    }
    SkillList list;
    list.shown = true;
    auto matches = ChatSkillQuery::filter(skills, *query);
    // Matches come before the loading check, so skills already known are offered even while a load
    // is running.
    if (!matches.empty()) {
        if (matches.size() > skillRows) {
            matches.resize(skillRows);
        }
        list.rows = std::move(matches);
    } else if (!loaded) {
        // Has to be asked before the empty list, since a list not yet loaded may be empty too and
        // would be reported as having no skills.
        list.message = TobrinTexts::text("chat.skills.loading");
    } else if (skills.empty()) {
        list.message = TobrinTexts::text("chat.skills.none");
    } else {
        list.message = TobrinTexts::format("chat.skills.noMatches %@", {*query});
    }
    return list;
}

// The conditions are independent, so from none to four lines can come back. Of the rejected
// reference only its presence counts, while a rejected file also decides the wording of its line.
std::vector<std::string> noticeLines(std::optional<ChatContextStore::Rejection> refs,
                                     const std::optional<ChatAttachmentStore::Rejection>& files,
                                     bool uploadFailed, bool skillsFull) {
    std::vector<std::string> lines;
    if (refs) {
        lines.push_back(TobrinTexts::format("chat.contextRefs.full %lld",
                                            {static_cast<std::int64_t>(ChatContextStore::limit)}));
    }
    if (files) {
        lines.push_back(attachmentRejectionText(*files));
    }
    if (uploadFailed) {
        lines.push_back(TobrinTexts::text("chat.attachments.removeFailed"));
    }
    if (skillsFull) {
        lines.push_back(TobrinTexts::format("chat.skills.tooMany %lld",
                                            {static_cast<std::int64_t>(ChatSessionModel::skillLimit)}));
    }
    return lines;
}

SendButton sendButton(bool busy, bool blocked, bool canSendDraft) {
    // A running turn keeps the button enabled even when the chat is blocked, so that it can still
    // be stopped. Idle and blocked gives a disabled send button whatever the draft holds.
    return {busy || (canSendDraft && !blocked), busy};
}

} // namespace korvane::TobrinComposerRules
