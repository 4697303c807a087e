#pragma once

#include "KorvaneCore/assistant/AlbumActionToolOutputs.h"
#include "KorvaneCore/assistant/AlbumArticleToolOutputs.h"
#include "KorvaneCore/assistant/AlbumCoverToolOutputs.h"
#include "KorvaneCore/assistant/AlbumUpdateToolOutputs.h"
#include "KorvaneCore/assistant/AssistantArticlePreview.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/AssistantMapView.h"
#include "KorvaneCore/assistant/AssistantToolKind.h"
#include "KorvaneCore/assistant/AssistantToolState.h"
#include "KorvaneCore/assistant/ImageEditToolOutput.h"
#include "KorvaneCore/assistant/MemoryToolOutputs.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// Why a finished tool call failed, in the words to show when the output or the error gives any.
struct AssistantToolFailure {
    std::optional<std::string> message;

    // For a dynamic call only "isError" true is a failure, for the service's own tools only
    // "success" false; the message is the trimmed "error" text. None for anything but an object.
    static std::optional<AssistantToolFailure> fromOutput(const JSONValue& output, bool isDynamic);

    bool operator==(const AssistantToolFailure&) const = default;
};

// The typed record of a tool's output, for the tools whose results the desktop shows in a form of
// its own. Its alternatives are in the order of the payload's cases.
struct AssistantToolPayload {
    using Record = std::variant<ImageEditToolOutput, AlbumCoverToolOutput, AlbumCoverCandidatesOutput,
                                SetAlbumCoverOutput, AlbumPublicLinkOutput, RecollectAlbumOutput,
                                UpdatePhotoOutput, RenamePersonOutput, UpdateVideoOutput, CreateAlbumOutput,
                                SaveAlbumArticleOutput, GetAlbumArticleOutput, ChangeAlbumPhotosOutput,
                                UpdateAlbumOutput, TagPhotosOutput, RememberFactOutput, ForgetMemoryOutput>;

    Record record;

    template <class T> const T* as() const noexcept { return std::get_if<T>(&record); }

    // The record the tool's kind and name call for, when the output reads as it; none for the
    // tools without one. Never throws.
    static std::optional<AssistantToolPayload> fromOutput(const AssistantToolKind& kind,
                                                          const JSONValue& output);

    bool operator==(const AssistantToolPayload&) const = default;
};

// The typed reading of a finished tool call, computed from the call's own fields whenever its part
// is built or changed and never written anywhere.
struct AssistantToolRendering {
    std::vector<AssistantEntity> entities; // empty when the call failed
    std::optional<AssistantToolFailure> failure;
    std::optional<AssistantToolPayload> payload; // read whether or not the call failed
    std::optional<AssistantMapView> map;
    std::optional<AssistantArticlePreview> article;

    bool isFailure() const noexcept { return failure.has_value(); }

    // None for a call that has neither an output nor an error yet, and for denied and
    // approval-bound calls. Never throws.
    static std::optional<AssistantToolRendering> make(const std::string& toolName, bool isDynamic,
                                                      const AssistantToolState& state,
                                                      const std::optional<JSONValue>& input,
                                                      const std::optional<JSONValue>& output,
                                                      const std::optional<std::string>& errorText);

    bool operator==(const AssistantToolRendering&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantToolFailure> {
    std::size_t operator()(const korvane::AssistantToolFailure& v) const {
        return korvane::hashValues(v.message);
    }
};
template <> struct std::hash<korvane::AssistantToolPayload> {
    std::size_t operator()(const korvane::AssistantToolPayload& v) const {
        return std::visit([&](const auto& record) { return korvane::hashValues(v.record.index(), record); },
                          v.record);
    }
};
template <> struct std::hash<korvane::AssistantToolRendering> {
    std::size_t operator()(const korvane::AssistantToolRendering& v) const {
        return korvane::hashValues(v.entities, v.failure, v.payload, v.map, v.article);
    }
};
