#pragma once

#include "KorvaneCore/assistant/AssistantEffort.h"

#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ChatSessionModel;

// Where the options card opens: just above its anchor, clamped inside the screen.
struct TobrinOptionsPlacement {
    // How far the card's bottom edge sits above the anchor, and how far its left edge sits left of
    // the anchor's centre.
    static constexpr double gap = 10;
    static constexpr double leadingOffset = 25;
    // The least distance kept from the screen's left, right and top edges.
    static constexpr double screenInset = 4;

    // The card's frame in screen coordinates (y grows downwards) for an anchor's frame on the same
    // screen and the card's size. Clamped against the screen's available geometry when there is
    // one: the left edge first, then the right (which wins on a screen narrower than the card),
    // then the top. Nothing keeps the card above the screen's bottom edge.
    static QRectF frame(const QRectF& anchor, const QSizeF& card, const std::optional<QRectF>& available);
};

// Everything the options card shows of a chat session at one moment: which rows it lists, which
// of them are on and which may be used. Derived again on every change of the session.
struct TobrinOptionsState {
    struct Option {
        std::string id;
        std::string label;
        bool operator==(const Option&) const = default;
    };
    struct Skill {
        std::int64_t id = 0;
        std::string command;
        std::string name;
        std::string description;
        bool operator==(const Skill&) const = default;
    };

    bool filesEnabled = true;
    bool planOn = false;
    bool planEnabled = true;

    // Chat models, listed only when there are at least two to choose from.
    std::vector<Option> models;
    std::string selectedModelID;
    bool modelsEnabled = true;
    // The selected model's efforts, listed only when it offers at least two.
    std::vector<AssistantEffort> efforts;
    std::optional<std::size_t> selectedEffort;
    bool effortsEnabled = true;

    // Picture models, listed only when there are at least two.
    std::vector<Option> pictures;
    std::optional<std::string> defaultPictureID;
    std::optional<std::string> selectedPictureID;
    bool picturesEnabled = true;

    std::vector<Skill> skills;
    std::vector<std::int64_t> invokedSkills;
    bool skillsLoaded = false;

    static TobrinOptionsState of(ChatSessionModel& session);

    bool showsModelDivider() const { return !models.empty() || !efforts.empty(); }
    bool isInvoked(std::int64_t skill) const;
    // The key of the note shown in place of an empty skill list.
    std::string skillsNoteKey() const { return skillsLoaded ? "chat.skills.none" : "chat.skills.loading"; }
    // The skill list's height: a row of 30 for each of up to five skills, four and a half rows
    // beyond, so that the cut-off row tells there is more to scroll to.
    static double skillsHeight(std::size_t count);
    // The text key of an effort's segment.
    static std::string effortKey(AssistantEffort effort);

    bool operator==(const TobrinOptionsState&) const = default;
};

// A press on a skill row: invoked skills leave the next message, others join it (the session
// refuses a sixth).
void toggleSkill(ChatSessionModel& session, std::int64_t skill);

} // namespace korvane
