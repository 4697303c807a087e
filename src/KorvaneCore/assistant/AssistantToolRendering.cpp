/*
 * Reads the JSON output of a finished tool call into typed values. `make` decides from the state
 * whether there is anything to read, then looks for a failure and a payload record separately, so
 * a failed call can still carry its record. Entities, map and article are added only when no
 * failure was found. The article is built from the decoded payload, so the payload has to be read
 * before it.
 */
#include "KorvaneCore/assistant/AssistantToolRendering.h"

#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <string_view>

namespace korvane {

namespace {

// An output that does not decode as T counts as no record, so a malformed reply leaves the payload
// empty instead of ending the whole rendering.
template <class T> std::optional<AssistantToolPayload> payloadOf(const JSONValue& output) {
    try {
        return AssistantToolPayload{decoded<T>(output)};
    } catch (const JSONValue::DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<AssistantToolFailure> AssistantToolFailure::fromOutput(const JSONValue& output,
                                                                     bool isDynamic) {
    if (!output.objectValue()) {
        return std::nullopt;
    }
    // `isDynamic` picks the member and is also the value that means failure. For a built-in tool,
    // {"success": false} compares false with false and goes on; {"success": true} or a missing
    // flag is no failure.
    const JSONValue* flag = output[isDynamic ? "isError" : "success"];
    if (!flag || flag->boolValue() != std::optional<bool>(isDynamic)) {
        return std::nullopt;
    }
    AssistantToolFailure failure;
    // The failure stands even without words: an absent, non-text or blank "error" only leaves the
    // message empty.
    if (const JSONValue* error = output["error"]; error && error->stringValue()) {
        failure.message = trimmedNonEmpty(*error->stringValue());
    }
    return failure;
}

// The kind alone settles the record for pictures and album covers. The other kinds handled here
// group several tools, so the exact name decides, and a tool without a branch gives no payload.
// Each record type named here must also be an alternative of `Record`.
std::optional<AssistantToolPayload> AssistantToolPayload::fromOutput(const AssistantToolKind& kind,
                                                                     const JSONValue& output) {
    using Case = AssistantToolKind::Case;
    std::string_view name = kind.name();
    switch (kind.kind()) {
    case Case::editImage:
    case Case::generateImage:
        return payloadOf<ImageEditToolOutput>(output);
    case Case::generateAlbumCover:
        return payloadOf<AlbumCoverToolOutput>(output);
    case Case::library:
        if (name == "getAlbumArticle") {
            return payloadOf<GetAlbumArticleOutput>(output);
        }
        return std::nullopt;
    case Case::albumAction:
        if (name == "listAlbumCoverCandidates") {
            return payloadOf<AlbumCoverCandidatesOutput>(output);
        }
        if (name == "setAlbumCover") {
            return payloadOf<SetAlbumCoverOutput>(output);
        }
        if (name == "getAlbumPublicLink") {
            return payloadOf<AlbumPublicLinkOutput>(output);
        }
        if (name == "recollectAlbum") {
            return payloadOf<RecollectAlbumOutput>(output);
        }
        return std::nullopt;
    case Case::refAction:
        if (name == "updatePhoto") {
            return payloadOf<UpdatePhotoOutput>(output);
        }
        if (name == "renamePerson") {
            return payloadOf<RenamePersonOutput>(output);
        }
        if (name == "updateVideo") {
            return payloadOf<UpdateVideoOutput>(output);
        }
        return std::nullopt;
    case Case::libraryWriter:
        if (name == "createAlbum") {
            return payloadOf<CreateAlbumOutput>(output);
        }
        if (name == "saveAlbumArticle") {
            return payloadOf<SaveAlbumArticleOutput>(output);
        }
        if (name == "changeAlbumPhotos") {
            return payloadOf<ChangeAlbumPhotosOutput>(output);
        }
        if (name == "updateAlbum") {
            return payloadOf<UpdateAlbumOutput>(output);
        }
        if (name == "tagPhotos") {
            return payloadOf<TagPhotosOutput>(output);
        }
        if (name == "rememberFact") {
            return payloadOf<RememberFactOutput>(output);
        }
        if (name == "forgetMemory") {
            return payloadOf<ForgetMemoryOutput>(output);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<AssistantToolRendering>
AssistantToolRendering::make(const std::string& toolName, bool isDynamic, const AssistantToolState& state,
                             const std::optional<JSONValue>& input, const std::optional<JSONValue>& output,
                             const std::optional<std::string>& errorText) {
    using Case = AssistantToolState::Case;
    // Decided before the output is looked at: this state is a failure even without an error text,
    // and an output the call still holds is ignored.
    if (state.kind() == Case::outputError) {
        AssistantToolRendering rendering;
        rendering.failure = AssistantToolFailure{errorText ? trimmedNonEmpty(*errorText) : std::nullopt};
        return rendering;
    }
    if (state.kind() != Case::outputAvailable) {
        return std::nullopt;
    }
    AssistantToolRendering rendering;
    // A finished call without output gets an empty rendering, not none, which tells it apart from
    // one still running.
    if (!output) {
        return rendering;
    }
    AssistantToolKind kind(toolName, isDynamic);
    rendering.failure = AssistantToolFailure::fromOutput(*output, isDynamic);
    rendering.payload = AssistantToolPayload::fromOutput(kind, *output);
    if (rendering.failure) {
        return rendering;
    }
    if (const JSONValue* entities = (*output)["entities"]) {
        rendering.entities = AssistantEntity::entitiesFromJSON(*entities);
    }
    if (kind.kind() == AssistantToolKind::Case::library && kind.name() == "showMap") {
        rendering.map = AssistantMapView::fromToolOutput(*output);
    }
    // Saving also needs the call's input for its preview, while reading needs only the output.
    // `as` gives null for the other records, which leave the article empty.
    if (rendering.payload) {
        if (const auto* saved = rendering.payload->as<SaveAlbumArticleOutput>()) {
            rendering.article = AssistantArticlePreview::fromSavedArticle(*saved, input);
        } else if (const auto* read = rendering.payload->as<GetAlbumArticleOutput>()) {
            rendering.article = AssistantArticlePreview::fromReadArticle(*read);
        }
    }
    return rendering;
}

} // namespace korvane
