#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

// The rules the composer, the chat session's attachment list and the uploader share for the
// files a user message carries.
namespace korvane::AssistantAttachmentLimits {

inline constexpr std::string_view uploadPath = "/api/v1/ai/assistant/attachments";
inline constexpr std::string_view formField = "file";
inline constexpr std::int64_t maxCount = 4;
inline constexpr std::array<std::string_view, 4> imageMediaTypes{"image/jpeg", "image/png", "image/webp",
                                                                 "image/gif"};
inline constexpr std::string_view pdfMediaType = "application/pdf";
inline constexpr std::int64_t maxImageBytes = 10485760;
inline constexpr std::int64_t maxPDFBytes = 20971520;

// Why a file was refused.
struct Rejection {
    // The file is empty or larger than its type allows.
    struct Size {
        std::int64_t limit = 0; // bytes
        bool operator==(const Size&) const = default;
    };
    // The message already carries maxCount files.
    struct Count {
        bool operator==(const Count&) const = default;
    };
    // Neither a picture type above nor PDF.
    struct Type {
        bool operator==(const Type&) const = default;
    };

    std::variant<Size, Count, Type> value;

    static Rejection size(std::int64_t limit) { return {Size{limit}}; }
    static Rejection count() { return {Count{}}; }
    static Rejection type() { return {Type{}}; }

    bool operator==(const Rejection&) const = default;
};

// The byte limit of a media type, its letter case ignored; none for a type that is not accepted.
// Parameters are not removed, so "image/png; q=1" is not accepted.
std::optional<std::int64_t> maxBytes(std::string_view mediaType);
bool isSupported(std::string_view mediaType);

// Why a file of this type and size cannot join a message that already carries `count` files, or
// none. The count is checked before anything else; callers that check it themselves pass 0.
std::optional<Rejection> rejection(std::string_view mediaType, std::int64_t sizeBytes, std::int64_t count);

} // namespace korvane::AssistantAttachmentLimits

template <> struct std::hash<korvane::AssistantAttachmentLimits::Rejection> {
    std::size_t operator()(const korvane::AssistantAttachmentLimits::Rejection& r) const noexcept {
        const auto* size = std::get_if<korvane::AssistantAttachmentLimits::Rejection::Size>(&r.value);
        return r.value.index() * 0x9e3779b97f4a7c15ULL ^ std::hash<std::int64_t>{}(size ? size->limit : 0);
    }
};
