#pragma once

#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/AssistantMapView.h"
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvane {

struct ChatToolPhrase;

// How one tool call of a reply is shown: which block draws it, what it is called, how far it has
// got, the entity cards and the map that go with it, and why it failed. The same part always gives
// the same presentation; the transcript makes a new one from each snapshot while the call streams.
struct ChatToolPresentation {
    enum class ChipStyle {
        lookup,  // the assistant read something of the user's library
        remote,  // a tool of a connected server, or another dynamic tool
        generic, // anything else drawn as a chip
    };
    static std::string_view symbolName(ChipStyle style) noexcept;

    // The block that draws the call. The card layouts of journey actions, reference actions and
    // library writers carry the tool's name.
    struct Layout {
        enum class Case {
            chip,
            imageEdit,
            albumCover,
            albumAction,
            refAction,
            libraryWriter,
            article,
            askQuestions,
            chooseItem
        };
        Case kind = Case::chip;
        ChipStyle chipStyle = ChipStyle::generic; // `chip` only
        std::string toolName;                     // `albumAction`, `refAction`, `libraryWriter`

        static Layout chip(ChipStyle style) { return {Case::chip, style, {}}; }
        static Layout of(Case kind, std::string toolName = {}) {
            return {kind, ChipStyle::generic, std::move(toolName)};
        }

        bool operator==(const Layout&) const = default;
    };

    enum class Status { pending, done, failed, awaitingApproval, denied, unknown };

    // The call's name: a key of the text table, or a text shown as it is.
    struct Label {
        enum class Case { key, verbatim };
        Case kind = Case::verbatim;
        std::string text;

        static Label key(std::string key) { return {Case::key, std::move(key)}; }
        static Label verbatim(std::string text) { return {Case::verbatim, std::move(text)}; }

        bool operator==(const Label&) const = default;
    };

    Layout layout;
    Label label;
    Status status = Status::pending;
    std::vector<AssistantEntity> entities; // the rendering's, empty without one
    std::optional<AssistantMapView> map;
    std::optional<std::string> failureMessage;

    explicit ChatToolPresentation(const AssistantToolPart& part);

    // The names of the service's own tools whose label is the key "chat.tool." and the name.
    static const std::unordered_set<std::string_view>& keyedToolNames();

    // Only a chip has a phrase.
    std::optional<ChatToolPhrase> phrase() const;
    bool isPending() const noexcept { return status == Status::pending; }
    bool isFailed() const noexcept { return status == Status::failed; }

    bool operator==(const ChatToolPresentation&) const = default;
};

// The wording of a chip: a key of the text table whose one "%@" takes the label's text.
struct ChatToolPhrase {
    enum class Case { lookupPending, lookupDone, lookupFailed, remotePending, remoteDone, remoteFailed };
    Case value = Case::lookupPending;

    // The case whose key is exactly the text; none for any other text.
    static std::optional<ChatToolPhrase> fromRawValue(std::string_view rawValue);
    // Waiting on approval reads as running, an unknown state as done, a denial as a failure.
    static ChatToolPhrase forChip(ChatToolPresentation::ChipStyle style, ChatToolPresentation::Status status);

    // The key, "chat.lookup.pending %@" and so on.
    std::string_view rawValue() const noexcept;

    bool operator==(const ChatToolPhrase&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::ChatToolPresentation> {
    std::size_t operator()(const korvane::ChatToolPresentation& v) const {
        return korvane::hashValues(static_cast<int>(v.layout.kind), static_cast<int>(v.layout.chipStyle),
                                   v.layout.toolName, static_cast<int>(v.label.kind), v.label.text,
                                   static_cast<int>(v.status), v.entities, v.map, v.failureMessage);
    }
};
