/*
 * Turns one tool call into what the chat shows for it: a status, a label, a layout and a failure
 * text. The status is worked out first from the call's state and its decoded output, because the
 * choice between a card and a chip depends on it. Calls drawn as chips also get a phrase, chosen
 * from the chip's style and the status. The phrase table is read in both directions, from phrase
 * to key and back.
 */
#include "KorvaneAppCore/assistant/ChatToolPresentation.h"

#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <array>
#include <utility>

namespace korvane {

namespace {

using Status = ChatToolPresentation::Status;
using Layout = ChatToolPresentation::Layout;
using Label = ChatToolPresentation::Label;
using ChipStyle = ChatToolPresentation::ChipStyle;
using Kind = AssistantToolKind::Case;

Status statusOf(const AssistantToolPart& part) {
    switch (part.state.kind()) {
    case AssistantToolState::Case::inputStreaming:
    case AssistantToolState::Case::inputAvailable:
        return Status::pending;
    case AssistantToolState::Case::outputAvailable:
        // A failed output that still decoded counts as failed.
        return part.rendering && part.rendering->isFailure() ? Status::failed : Status::done;
    case AssistantToolState::Case::outputError:
        return Status::failed;
    case AssistantToolState::Case::approvalRequested:
    case AssistantToolState::Case::approvalResponded:
        // An answered approval still counts as awaiting until the state moves on to an output or a
        // denial.
        return Status::awaitingApproval;
    case AssistantToolState::Case::outputDenied:
        return Status::denied;
    case AssistantToolState::Case::unknown:
        break;
    }
    return Status::unknown;
}

Label labelOf(const AssistantToolPart& part, const AssistantToolKind& kind) {
    if (part.isDynamic) {
        if (kind.kind() == Kind::mcp) {
            // Tool "search" on server "docs" reads "search · docs".
            return Label::verbatim(kind.tool() + " \u00b7 " + kind.server());
        }
        return Label::verbatim(part.toolName);
    }
    switch (kind.kind()) {
    case Kind::library:
        // The key is built from the kind's name without checking keyedToolNames, unlike the
        // general case below.
        return Label::key("chat.lookup." + kind.name());
    case Kind::albumAction:
        return Label::key("chat.albumActions." + kind.name());
    case Kind::unknown:
    case Kind::mcp:
        return Label::verbatim(part.toolName);
    default:
        break;
    }
    std::string name = kind.baseName();
    // Only names in the keyed set get a key; others are shown as they are, so a name outside the
    // set never turns into a key built from it.
    if (ChatToolPresentation::keyedToolNames().contains(name)) {
        return Label::key("chat.tool." + name);
    }
    return Label::verbatim(name);
}

// The card a kind of tool is drawn on while it runs or failed, and when it is done with a typed
// output; none for the kinds drawn otherwise.
std::optional<Layout> candidateCard(const AssistantToolKind& kind) {
    switch (kind.kind()) {
    case Kind::albumAction:
        return Layout::of(Layout::Case::albumAction, kind.name());
    case Kind::refAction:
        return Layout::of(Layout::Case::refAction, kind.name());
    case Kind::libraryWriter:
        return Layout::of(Layout::Case::libraryWriter, kind.name());
    case Kind::editImage:
    case Kind::generateImage:
        return Layout::of(Layout::Case::imageEdit);
    case Kind::generateAlbumCover:
        return Layout::of(Layout::Case::albumCover);
    default:
        return std::nullopt;
    }
}

Layout layoutOf(const AssistantToolPart& part, const AssistantToolKind& kind, Status status) {
    // The order of the tests matters. A dynamic tool is a remote chip whatever its kind or output,
    // and a finished article comes before the kind is looked at, so even a lookup that yields one
    // is drawn as an article.
    if (part.isDynamic) {
        return Layout::chip(ChipStyle::remote);
    }
    if (status == Status::done && part.rendering && part.rendering->article) {
        return Layout::of(Layout::Case::article);
    }
    switch (kind.kind()) {
    case Kind::library:
        return Layout::chip(ChipStyle::lookup);
    case Kind::askQuestions:
        return Layout::of(Layout::Case::askQuestions);
    case Kind::chooseItem:
        return Layout::of(Layout::Case::chooseItem);
    default:
        break;
    }
    // From here on the status decides. A pending or failed call keeps its kind's card, while a
    // finished one needs a decoded payload to fill it. For example, an image edit that is done
    // without a payload falls back to the generic chip, as does one awaiting approval.
    auto card = candidateCard(kind);
    if (!card) {
        return Layout::chip(ChipStyle::generic);
    }
    switch (status) {
    case Status::pending:
    case Status::failed:
        return *card;
    case Status::done:
        if (part.rendering && part.rendering->payload) {
            return *card;
        }
        break;
    case Status::awaitingApproval:
    case Status::denied:
    case Status::unknown:
        break;
    }
    return Layout::chip(ChipStyle::generic);
}

std::optional<std::string> renderedFailureMessage(const AssistantToolPart& part) {
    if (part.rendering && part.rendering->failure) {
        return part.rendering->failure->message;
    }
    return std::nullopt;
}

std::optional<std::string> failureMessageOf(const AssistantToolPart& part) {
    switch (part.state.kind()) {
    case AssistantToolState::Case::outputAvailable:
        return renderedFailureMessage(part);
    case AssistantToolState::Case::outputError:
        // The call's own error text comes first. If it is missing or blank, the message of the
        // decoded failure is used, which may be absent too.
        if (part.errorText) {
            if (auto text = trimmedNonEmpty(*part.errorText)) {
                return text;
            }
        }
        return renderedFailureMessage(part);
    default:
        return std::nullopt;
    }
}

// The one list behind both fromRawValue and rawValue, so a key written by one is read back by the
// other. A new phrase needs a row here, or rawValue returns an empty view for it.
constexpr std::array<std::pair<ChatToolPhrase::Case, std::string_view>, 6> phraseKeys{{
    {ChatToolPhrase::Case::lookupPending, "chat.lookup.pending %@"},
    {ChatToolPhrase::Case::lookupDone, "chat.lookup.done %@"},
    {ChatToolPhrase::Case::lookupFailed, "chat.lookup.failed %@"},
    {ChatToolPhrase::Case::remotePending, "chat.remoteTool.pending %@"},
    {ChatToolPhrase::Case::remoteDone, "chat.remoteTool.done %@"},
    {ChatToolPhrase::Case::remoteFailed, "chat.remoteTool.failed %@"},
}};

} // namespace

std::string_view ChatToolPresentation::symbolName(ChipStyle style) noexcept {
    switch (style) {
    case ChipStyle::lookup:
        return "magnifyingglass";
    case ChipStyle::remote:
        return "powerplug";
    case ChipStyle::generic:
        break;
    }
    // Shared by the generic style and by any value outside the enumeration, so a name is always
    // returned.
    return "wrench.and.screwdriver";
}

ChatToolPresentation::ChatToolPresentation(const AssistantToolPart& part) {
    AssistantToolKind kind = part.kind();
    // Must be set before the layout, which takes it as an argument.
    status = statusOf(part);
    label = labelOf(part, kind);
    layout = layoutOf(part, kind, status);
    if (part.rendering) {
        entities = part.rendering->entities;
        map = part.rendering->map;
    }
    failureMessage = failureMessageOf(part);
}

const std::unordered_set<std::string_view>& ChatToolPresentation::keyedToolNames() {
    // Views of string literals, which live as long as the program, so the set can hold them
    // without copying.
    static const std::unordered_set<std::string_view> names{
        "editImage",   "generateImage", "generateAlbumCover", "editArticleDraft",
        "updatePhoto", "renamePerson",  "updateVideo",        "askQuestions",
        "chooseItem",  "createAlbum",   "saveAlbumArticle",   "changeAlbumPhotos",
        "updateAlbum", "tagPhotos",     "rememberFact",       "forgetMemory"};
    return names;
}

std::optional<ChatToolPhrase> ChatToolPresentation::phrase() const {
    // Cards have no phrase; chipStyle is read only when the layout is a chip.
    if (layout.kind != Layout::Case::chip) {
        return std::nullopt;
    }
    return ChatToolPhrase::forChip(layout.chipStyle, status);
}

std::optional<ChatToolPhrase> ChatToolPhrase::fromRawValue(std::string_view rawValue) {
    for (const auto& [phrase, key] : phraseKeys) {
        // The whole key must match, with its " %@" ending: "chat.lookup.done" alone gives none.
        if (key == rawValue) {
            return ChatToolPhrase{phrase};
        }
    }
    return std::nullopt;
}

ChatToolPhrase ChatToolPhrase::forChip(ChatToolPresentation::ChipStyle style,
                                       ChatToolPresentation::Status status) {
    // There are only two sets of phrases, so generic chips share the remote ones. Six statuses
    // fold into three: awaiting approval reads as pending, unknown as done, and denied as failed.
    // A denied generic chip thus gets remoteFailed.
    bool lookup = style == ChipStyle::lookup;
    switch (status) {
    case Status::pending:
    case Status::awaitingApproval:
        return {lookup ? Case::lookupPending : Case::remotePending};
    case Status::done:
    case Status::unknown:
        return {lookup ? Case::lookupDone : Case::remoteDone};
    case Status::failed:
    case Status::denied:
        break;
    }
    return {lookup ? Case::lookupFailed : Case::remoteFailed};
}

std::string_view ChatToolPhrase::rawValue() const noexcept {
    for (const auto& [phrase, key] : phraseKeys) {
        if (phrase == value) {
            return key;
        }
    }
    return {};
}

} // namespace korvane
