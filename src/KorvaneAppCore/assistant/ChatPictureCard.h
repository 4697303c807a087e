#pragma once

#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/ChatLink.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/assistant/ImageToolFailure.h"
#include "KorvaneCore/assistant/PictureStage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// One line of a picture card: a key of the assistant's text table and the text its "%@" takes.
struct ChatPictureLine {
    std::string key;
    std::optional<std::string> argument;

    bool operator==(const ChatPictureLine&) const = default;
};

// The state of one picture block of a reply, rebuilt from its tool call whenever the message
// changes: a picture being made, the finished picture, or why none was made. It holds text keys,
// never sentences.
struct ChatPictureCard {
    // Which picture a finished edit's compare switch puts on the stage; the screen holds it.
    enum class Showing { edited, original };

    struct Pending {
        bool isGenerated = false; // a new picture, else an edit of a photo
        ChatPictureLine title;
        std::optional<ChatPictureLine> subtitle;                   // the source photo, edits only
        std::optional<ChatEntityPresentation::ImageSource> source; // its thumbnail, edits only

        // The source's aspect as shown; without one, 1.5 for a new picture and 1 for an edit.
        double aspectRatio() const;
        // The stage the picture waits on.
        PictureStageSize stageSize(const PictureFitBox& box) const;

        bool operator==(const Pending&) const = default;
    };

    struct Result {
        bool isGenerated = false;
        std::optional<std::string> title;           // the assistant's own, trimmed
        std::string titleFallbackKey;               // shown when there is no title
        ChatEntityPresentation::ImageSource edited; // the picture made, never turned
        std::optional<ChatEntityPresentation::ImageSource> original;
        std::optional<ChatPictureLine> provenance;
        std::optional<std::string> modelLabel;
        std::optional<AssistantEntity> entity; // the picture as a library item, once it has an id

        // The picture on the stage and its label; asking for a missing original shows the edit.
        const ChatEntityPresentation::ImageSource& image(Showing showing) const;
        std::string imageLabelKey(Showing showing) const;
        // The stage keeps the width the edit gives it; its height follows the picture shown.
        PictureStageSize stageSize(Showing showing, const PictureFitBox& box) const;
        // "tobrin-" and the picture's id, else "tobrin-picture": the stem of a saved file.
        std::string fileStem() const;
        std::optional<AssistantContextRefData> contextRef() const;
        // The made picture's page among the AI images, once it has an id.
        std::optional<ChatLink> link() const;

        bool operator==(const Result&) const = default;
    };

    // A picture the assistant did not make: why, its heading and the lines under it (the screens
    // join their texts with a space).
    struct Failure {
        // Out of credits has its own heading and is never retried.
        enum class Kind { outOfCredits, unavailable, noPicture };

        Kind kind = Kind::noPicture;
        bool isGenerated = false;
        std::string titleKey;
        std::vector<ChatPictureLine> body;

        // A blank model label is none.
        static Failure make(Kind kind, bool isGenerated, const std::optional<std::string>& modelLabel);

        bool isOutOfCredits() const noexcept { return kind == Kind::outOfCredits; }
        bool allowsRetry() const noexcept { return !isOutOfCredits(); }

        bool operator==(const Failure&) const = default;
    };

    std::variant<Pending, Result, Failure> state;

    // The card of an "editImage" or "generateImage" call; none for any other tool, and while the
    // call waits for approval, was answered or was denied.
    static std::optional<ChatPictureCard> from(const AssistantToolPart& part, const PictureTurn& turn);

    const Pending* pending() const noexcept { return std::get_if<Pending>(&state); }
    const Result* result() const noexcept { return std::get_if<Result>(&state); }
    const Failure* failure() const noexcept { return std::get_if<Failure>(&state); }

    bool operator==(const ChatPictureCard&) const = default;
};

// Whether a failed picture in the message may be asked for again: the assistant is on, credits
// are not known to be spent, no turn runs, and the message is the newest one.
bool canRetryPicture(bool isAIEnabled, std::optional<std::int64_t> credits, bool isIdle,
                     const std::vector<AssistantUIMessage>& messages, std::string_view messageID);

} // namespace korvane
