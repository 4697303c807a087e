/*
 * Turns one image tool call into the card the chat shows for it: pending, failed or finished.
 * ChatPictureCard::from() decides by the call's state first and, once output exists, by its
 * payload; helpers then fill the chosen form with string keys and trimmed labels. The text stays
 * as keys with optional arguments, so nothing is put into words here. The finished card then
 * answers which picture, label, size, link and file name go with it, and a separate check decides
 * whether a retry may be offered.
 */
#include "KorvaneAppCore/assistant/ChatPictureCard.h"

#include "KorvaneAppCore/assistant/ChatPictureStrings.h"
#include "KorvaneCore/assistant/GeneratedImageEntity.h"
#include "KorvaneCore/assistant/ImageEditToolOutput.h"
#include "KorvaneHome/text/WhiteSpace.h"

namespace korvane {

namespace {

using Failure = ChatPictureCard::Failure;
using ImageSource = ChatEntityPresentation::ImageSource;

std::string key(std::string_view k) {
    return std::string(k);
}

// Text of nothing but white space counts as no label, so callers choose the wording without a name
// instead of showing a gap.
std::optional<std::string> trimmedLabel(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto trimmed = trimWhiteSpaceAndNewlines(*text);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

Failure::Kind kindOf(const std::optional<ImageToolFailure>& failure) {
    if (failure == ImageToolFailure::insufficientCredits) {
        return Failure::Kind::outOfCredits;
    }
    if (failure == ImageToolFailure::unavailable) {
        return Failure::Kind::unavailable;
    }
    // Reached when no reason was given and for any reason not tested above.
    return Failure::Kind::noPicture;
}

ChatPictureCard::Pending pendingCard(bool isGenerated, const PictureTurn& turn) {
    ChatPictureCard::Pending pending;
    pending.isGenerated = isGenerated;
    const auto label = trimmedLabel(turn.modelLabel);
    if (isGenerated) {
        pending.title = label ? ChatPictureLine{key(ChatPictureStrings::makingWith), label}
                              : ChatPictureLine{key(ChatPictureStrings::making), std::nullopt};
        // A generation returns before the source is looked at, so its pending card has no subtitle
        // and no source picture even if the turn has a source.
        return pending;
    }
    pending.title = label ? ChatPictureLine{key(ChatPictureStrings::editingWith), label}
                          : ChatPictureLine{key(ChatPictureStrings::editing), std::nullopt};
    if (turn.source) {
        pending.subtitle = ChatPictureLine{key(ChatPictureStrings::from), turn.source->label};
        if (turn.source->thumbnail) {
            pending.source = ImageSource::from(*turn.source->thumbnail);
        }
    }
    return pending;
}

ChatPictureCard::Result resultCard(const ImageEditToolOutput& output, const AssistantEntityImage& made,
                                   const std::optional<std::string>& inputTitle, bool isGenerated) {
    ChatPictureCard::Result result;
    result.isGenerated = isGenerated;
    result.title = trimmedLabel(inputTitle);
    // Set whether or not there is a title, so a heading is available when the trimmed title is
    // none.
    result.titleFallbackKey =
        isGenerated ? ChatPictureStrings::generateImageTitle : ChatPictureStrings::editImageTitle;
    // The made picture is taken with rotation 0; the output's rotation belongs to the source
    // picture alone.
    result.edited = ImageSource::from(made, 0);
    if (const auto source = output.sourceImage()) {
        result.original = ImageSource::from(*source, output.sourceRotation.value_or(0));
    }
    // A source name wins over the mere presence of a source picture. With neither, no provenance
    // line is set.
    if (const auto name = trimmedLabel(output.sourceName)) {
        result.provenance = ChatPictureLine{key(ChatPictureStrings::editedFrom), name};
    } else if (result.original) {
        result.provenance = ChatPictureLine{
            key(isGenerated ? ChatPictureStrings::madeFromPicture : ChatPictureStrings::originalUnchanged),
            std::nullopt};
    }
    result.modelLabel = trimmedLabel(output.imageModelLabel);
    result.entity = output.generatedImageEntity();
    return result;
}

std::optional<double> aspectOf(const ImageSource& image) {
    return computeAspectRatio(image.width, image.height, image.rotation);
}

std::optional<std::int64_t> generatedImageID(const std::optional<AssistantEntity>& entity) {
    // None when there is no entity or it is of another type; the link and the file name both rest
    // on this.
    const auto* picture = entity ? entity->as<GeneratedImageEntity>() : nullptr;
    return picture ? std::optional<std::int64_t>(picture->id) : std::nullopt;
}

} // namespace

// The model label counts only for `noPicture`; the other kinds ignore it.
Failure Failure::make(Kind kind, bool isGenerated, const std::optional<std::string>& modelLabel) {
    Failure failure;
    failure.kind = kind;
    failure.isGenerated = isGenerated;
    const auto heading = isGenerated ? ChatPictureStrings::makeFailed : ChatPictureStrings::editFailed;
    switch (kind) {
    case Kind::outOfCredits:
        failure.titleKey = ChatPictureStrings::outOfCreditsTitle;
        failure.body = {{key(ChatPictureStrings::outOfCredits), std::nullopt}};
        break;
    case Kind::unavailable:
        failure.titleKey = heading;
        failure.body = {{key(ChatPictureStrings::unavailable), std::nullopt}};
        break;
    case Kind::noPicture:
        failure.titleKey = heading;
        // For `noPicture` the body has two lines: a label "  Model A " gives the line naming
        // "Model A", a blank one the line without a name, and the credits line follows in both
        // cases.
        if (const auto label = trimmedLabel(modelLabel)) {
            failure.body.push_back({key(ChatPictureStrings::noPictureFrom), label});
        } else {
            failure.body.push_back({key(ChatPictureStrings::noPicture), std::nullopt});
        }
        failure.body.push_back({key(ChatPictureStrings::noCreditsUsed), std::nullopt});
        break;
    }
    return failure;
}

std::optional<ChatPictureCard> ChatPictureCard::from(const AssistantToolPart& part, const PictureTurn& turn) {
    const auto kind = part.kind().kind();
    // Other tools get no picture card.
    if (kind != AssistantToolKind::Case::editImage && kind != AssistantToolKind::Case::generateImage) {
        return std::nullopt;
    }
    const bool isGenerated = kind == AssistantToolKind::Case::generateImage;
    using State = AssistantToolState::Case;
    switch (part.state.kind()) {
    // The input may still be arriving, so the pending card draws on the turn and not on the tool
    // part.
    case State::inputStreaming:
    case State::inputAvailable:
        return ChatPictureCard{pendingCard(isGenerated, turn)};
    case State::outputError:
        return ChatPictureCard{Failure::make(Failure::Kind::unavailable, isGenerated, std::nullopt)};
    case State::outputAvailable:
        break;
    // In these states there is neither work under way nor an outcome to show, so there is no card.
    case State::approvalRequested:
    case State::approvalResponded:
    case State::outputDenied:
    case State::unknown:
        return std::nullopt;
    }
    const ImageEditToolOutput* output = nullptr;
    if (part.rendering && part.rendering->payload) {
        output = part.rendering->payload->as<ImageEditToolOutput>();
    }
    // Output without a payload, or with one of another type, shows as a failure without a model
    // label.
    if (!output) {
        return ChatPictureCard{Failure::make(Failure::Kind::noPicture, isGenerated, std::nullopt)};
    }
    if (output->success) {
        // Success alone is not enough: without a picture that has a URL, the call falls through to
        // the failure card below.
        if (auto made = output->resultImage(); made && !made->url.empty()) {
            return ChatPictureCard{resultCard(*output, *made, part.inputTitle(), isGenerated)};
        }
    }
    return ChatPictureCard{Failure::make(kindOf(output->failure), isGenerated, output->imageModelLabel)};
}

double ChatPictureCard::Pending::aspectRatio() const {
    const auto aspect = source ? aspectOf(*source) : std::nullopt;
    // pendingCard() gives a generation no source, so it takes 1.5; an edit whose source is missing
    // or has no usable size takes a square.
    return aspect.value_or(isGenerated ? 1.5 : 1.0);
}

PictureStageSize ChatPictureCard::Pending::stageSize(const PictureFitBox& box) const {
    return PictureStage::fit(aspectRatio(), box);
}

// Asking for an original that is not there gives the edited picture. The reference points into
// this result and is valid only as long as it is.
const ImageSource& ChatPictureCard::Result::image(Showing showing) const {
    return showing == Showing::original && original ? *original : edited;
}

std::string ChatPictureCard::Result::imageLabelKey(Showing showing) const {
    // The same condition as in image(), so that the label always names the picture being shown.
    if (showing == Showing::original && original) {
        return key(ChatPictureStrings::sourceImage);
    }
    return key(isGenerated ? ChatPictureStrings::generatedImage : ChatPictureStrings::editedImage);
}

PictureStageSize ChatPictureCard::Result::stageSize(Showing showing, const PictureFitBox& box) const {
    // The edited picture's aspect goes in first whichever picture is showing; when the edited one
    // is showing, both aspects are equal.
    return PictureStage::layout(aspectOf(edited), aspectOf(image(showing)), box);
}

std::optional<ChatLink> ChatPictureCard::Result::link() const {
    const auto id = generatedImageID(entity);
    return id ? std::optional<ChatLink>(ChatLink::AiImage{*id}) : std::nullopt;
}

std::string ChatPictureCard::Result::fileStem() const {
    const auto id = generatedImageID(entity);
    // An id of 42 gives a stem ending in "-42". Pictures without an id share one fixed stem, so
    // the stem alone does not tell them apart.
    return id ? "tobrin-" + std::to_string(*id) : "tobrin-picture";
}

std::optional<AssistantContextRefData> ChatPictureCard::Result::contextRef() const {
    return entity ? entity->contextRef() : std::nullopt;
}

bool canRetryPicture(bool isAIEnabled, std::optional<std::int64_t> credits, bool isIdle,
                     const std::vector<AssistantUIMessage>& messages, std::string_view messageID) {
    // An unknown credit count does not stop a retry; a known 0 does, and 1 is enough.
    if (!isAIEnabled || (credits && *credits < 1) || !isIdle) {
        return false;
    }
    // Only the last message can be retried. The empty test comes first because back() needs an
    // element.
    return !messages.empty() && messages.back().id == messageID;
}

} // namespace korvane
