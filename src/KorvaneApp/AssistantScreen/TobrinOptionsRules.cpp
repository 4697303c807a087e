/*
 * Works out where the options card opens and what it lists, without drawing anything. The
 * placement is plain arithmetic on rectangles, while the state is read from the chat session in
 * one pass. Toggling a skill changes the session and not a state taken earlier, so the state has
 * to be derived again to show the result.
 */
#include "KorvaneApp/AssistantScreen/TobrinOptionsRules.h"

#include "KorvaneAppCore/assistant/ChatSessionModel.h"

#include <algorithm>

namespace korvane {

// With a card of 200 by 300 and an anchor centred at x 100 with its top at y 500, the frame starts
// at (75, 190). On a screen from 0 to 1000, an anchor centred at 900 gives x 875, which the right
// edge pulls back to 796.
QRectF TobrinOptionsPlacement::frame(const QRectF& anchor, const QSizeF& card,
                                     const std::optional<QRectF>& available) {
    double x = anchor.center().x() - leadingOffset;
    double y = anchor.top() - gap - card.height();
    if (available) {
        x = std::max(x, available->left() + screenInset);
        x = std::min(x, available->left() + available->width() - card.width() - screenInset);
        y = std::max(y, available->top() + screenInset);
    }
    return {x, y, card.width(), card.height()};
}

TobrinOptionsState TobrinOptionsState::of(ChatSessionModel& session) {
    TobrinOptionsState state;
    const bool busy = session.isBusy();
    state.filesEnabled = !session.attachments().isFull();
    state.planOn = session.mode() == AssistantMode::Case::plan;
    state.planEnabled = !busy;

    const auto& models = session.models();
    // A single model leaves the list empty, which is also what showsModelDivider tests.
    if (models.size() >= 2) {
        for (const auto& model : models) {
            state.models.push_back({model.id, model.label});
        }
    }
    state.selectedModelID = session.selectedModelID();
    // The model choice follows a lock of its own, not the busy flag that governs plan mode,
    // efforts and pictures.
    state.modelsEnabled = !session.isModelChoiceLocked();
    if (const auto model = session.selectedModel(); model && model->efforts.size() >= 2) {
        for (const auto& option : model->efforts) {
            state.efforts.push_back(option.effort);
        }
    }
    if (const auto effort = session.selectedEffort()) {
        // The selection is an index into the listed efforts, so it stays unset when that list was
        // left empty or lacks the session's effort.
        const auto found = std::find(state.efforts.begin(), state.efforts.end(), *effort);
        if (found != state.efforts.end()) {
            state.selectedEffort = std::size_t(found - state.efforts.begin());
        }
    }
    state.effortsEnabled = !busy;

    if (session.hasImageModelChoice()) {
        for (const auto& model : session.imageModels()) {
            state.pictures.push_back({model.id, model.label});
        }
        if (const auto fallback = AssistantImageModelOption::defaultOption(session.imageModels())) {
            state.defaultPictureID = fallback->id;
        }
    }
    state.selectedPictureID = session.selectedImageModelID();
    state.picturesEnabled = !busy;

    for (const auto& skill : session.skills()) {
        state.skills.push_back({skill.id, skill.command(), skill.name, skill.description});
    }
    for (const auto& skill : session.invokedSkills()) {
        state.invokedSkills.push_back(skill.id);
    }
    state.skillsLoaded = session.skillsLoaded();
    return state;
}

bool TobrinOptionsState::isInvoked(std::int64_t skill) const {
    return std::find(invokedSkills.begin(), invokedSkills.end(), skill) != invokedSkills.end();
}

double TobrinOptionsState::skillsHeight(std::size_t count) {
    // Five skills give 150 and six give 135, so the height drops once the list has to scroll.
    return count <= 5 ? 30.0 * double(count) : 135.0;
}

std::string TobrinOptionsState::effortKey(AssistantEffort effort) {
    return "tobrinStudio.effort." + std::string(wireWord(effort));
}

void toggleSkill(ChatSessionModel& session, std::int64_t skill) {
    const auto& invoked = session.invokedSkills();
    if (std::any_of(invoked.begin(), invoked.end(), [&](const auto& s) { return s.id == skill; })) {
        session.removeSkill(skill);
        // Without this return the skill just removed would be looked up below and added again.
        return;
    }
    const auto& skills = session.skills();
    const auto found =
        std::find_if(skills.begin(), skills.end(), [&](const auto& s) { return s.id == skill; });
    // An id that the session does not list changes nothing.
    if (found != skills.end()) {
        session.addSkill(*found);
    }
}

} // namespace korvane
