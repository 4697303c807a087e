#pragma once

#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneAppCore/assistant/ChatAttachmentStore.h"
#include "KorvaneAppCore/assistant/ChatContextStore.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantSkillOption.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ChatSessionModel;

// The composer's rules, apart from its widgets: how tall the input grows, what the tray's chips
// and the bottom row's chips show and how a tray chip is known again, what the "/" list offers and
// which notice lines stand under the tray.
namespace TobrinComposerRules {

// The input grows from one line to eight, then scrolls.
constexpr int maximumLines = 8;
// Twice the input's top and bottom inset.
constexpr double verticalInsets = 4;
// At most this many rows in the skill list.
constexpr std::size_t skillRows = 5;

struct InputHeight {
    double height = 0;
    bool scroller = false;
    bool operator==(const InputHeight&) const = default;
};
// For a laid-out text `usedHeight` high in lines `lineHeight` high.
InputHeight inputHeight(double usedHeight, double lineHeight);
// Whether the input, now `current` high, must take `target`: only a change beyond half a point.
bool heightChanges(double current, double target);

// A tray chip is made again only when its identifier changes: a reference while its kind, id,
// label and thumbnail stay; a file while its id, name, type, preview and upload state stay (not
// its progress); a skill while its id and slug stay.
std::string chipIdentifier(const AssistantContextRefData& ref);
std::string chipIdentifier(const ChatAttachmentStore::Item& item);
std::string chipIdentifier(const AssistantSkillOption& skill);

// What a tray chip shows; the picture of a file (its preview) is the view's.
TobrinChipView::Content chipContent(const AssistantContextRefData& ref);
TobrinChipView::Content chipContent(const ChatAttachmentStore::Item& item);
TobrinChipView::Content chipContent(const AssistantSkillOption& skill);

// The chips of the bottom row, in order: plan mode, a model other than the default, a picture
// model other than the default.
struct ModeChip {
    enum class Kind { plan, model, pictureModel };
    Kind kind = Kind::plan;
    TobrinChipView::Content content;
};
std::vector<ModeChip> modeChips(const ChatSessionModel& session);

// The "/" list for a query: none without a query; else up to five matches, or one line saying
// why there are none.
struct SkillList {
    bool shown = false;
    std::vector<AssistantSkillOption> rows;
    std::optional<std::string> message;
    bool operator==(const SkillList&) const = default;
};
SkillList skillList(const std::optional<std::string>& query, const std::vector<AssistantSkillOption>& skills,
                    bool loaded);

// The lines under the tray, in order: the references full, the file refused, a failed upload, the
// skills full.
std::vector<std::string> noticeLines(std::optional<ChatContextStore::Rejection> refs,
                                     const std::optional<ChatAttachmentStore::Rejection>& files,
                                     bool uploadFailed, bool skillsFull);

// The send button: stop while a turn runs, else send, enabled only when the draft may go.
struct SendButton {
    bool enabled = false;
    bool stop = false;
    bool operator==(const SendButton&) const = default;
};
SendButton sendButton(bool busy, bool blocked, bool canSendDraft);

} // namespace TobrinComposerRules

} // namespace korvane
