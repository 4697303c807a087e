#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace korvane {

struct AssistantTextPart {
    std::string text;
    bool isStreaming = false; // the stream is still adding to the text

    bool operator==(const AssistantTextPart&) const = default;
};

// The model's reasoning. Its times are the stream's own record of when it began and ended; they
// are never written, so a part read back has neither.
struct AssistantReasoningPart {
    using Date = std::chrono::system_clock::time_point;

    std::string text;
    bool isStreaming = false;
    std::optional<Date> startedAt;
    std::optional<Date> endedAt;

    bool operator==(const AssistantReasoningPart&) const = default;
};

struct AssistantFilePart {
    std::string mediaType;
    std::string url; // as text; not parsed
    std::optional<std::string> filename;

    bool isImage() const { return mediaType.starts_with("image/"); }

    bool operator==(const AssistantFilePart&) const = default;
};

struct AssistantStepStart {
    bool operator==(const AssistantStepStart&) const = default;
};

// A named piece of structured data, such as the answers to the assistant's questions.
struct AssistantDataPart {
    std::string name;
    std::optional<std::string> id;
    JSONValue data; // null when none was sent

    bool operator==(const AssistantDataPart&) const = default;
};

// A part of a type this program does not know, kept whole so that it goes back exactly as it came.
struct AssistantOtherPart {
    std::string type;
    JSONValue raw;

    bool operator==(const AssistantOtherPart&) const = default;
};

// One part of a message, in storage and on the wire alike a JSON object whose "type" says which.
class AssistantMessagePart {
public:
    using Value =
        std::variant<AssistantTextPart, AssistantReasoningPart, AssistantStepStart, AssistantFilePart,
                     AssistantContextRefData, AssistantToolPart, AssistantDataPart, AssistantOtherPart>;

    static constexpr std::string_view contextRefType = "data-contextRef";

    AssistantMessagePart(Value value)
        : value_(std::move(value)) {}
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, AssistantMessagePart> &&
                 !std::is_same_v<std::remove_cvref_t<T>, Value> && std::is_constructible_v<Value, T>)
    AssistantMessagePart(T&& value)
        : value_(std::forward<T>(value)) {}

    const Value& value() const noexcept { return value_; }
    Value& value() noexcept { return value_; }
    template <class T> const T* as() const noexcept { return std::get_if<T>(&value_); }
    template <class T> T* as() noexcept { return std::get_if<T>(&value_); }

    const AssistantToolPart* toolPart() const noexcept { return as<AssistantToolPart>(); }
    std::string wireType() const;
    // About what the part holds in memory: its room, its texts and the JSON of its data, tool input
    // and output, as `JSONValue::heldBytes` counts (a tool's rendering is made from its output and
    // is not counted apart). What the bounds on a reply count.
    std::size_t heldBytes() const noexcept;

    // None for anything but an object with a text "type", and for a text, reasoning, file,
    // context-reference or tool part that lacks what it needs; any other type reads, at worst as
    // an unknown part. Never throws.
    static std::optional<AssistantMessagePart> fromJSON(const JSONValue& value);
    // Never fails; a context reference that cannot be written goes out with null data.
    JSONValue json() const;

    bool operator==(const AssistantMessagePart&) const = default;

private:
    Value value_;
};

// Reading fails with "Malformed message part" for a value `fromJSON` refuses.
template <> struct JSONCoder<AssistantMessagePart> {
    static JSONValue encode(const AssistantMessagePart& part) { return part.json(); }
    static AssistantMessagePart decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantTextPart> {
    std::size_t operator()(const korvane::AssistantTextPart& v) const {
        return korvane::hashValues(v.text, v.isStreaming);
    }
};
template <> struct std::hash<korvane::AssistantReasoningPart> {
    std::size_t operator()(const korvane::AssistantReasoningPart& v) const {
        auto count = [](const auto& date) {
            return date ? std::optional(date->time_since_epoch().count()) : std::nullopt;
        };
        return korvane::hashValues(v.text, v.isStreaming, count(v.startedAt), count(v.endedAt));
    }
};
template <> struct std::hash<korvane::AssistantFilePart> {
    std::size_t operator()(const korvane::AssistantFilePart& v) const {
        return korvane::hashValues(v.mediaType, v.url, v.filename);
    }
};
template <> struct std::hash<korvane::AssistantStepStart> {
    std::size_t operator()(const korvane::AssistantStepStart&) const { return 0; }
};
template <> struct std::hash<korvane::AssistantDataPart> {
    std::size_t operator()(const korvane::AssistantDataPart& v) const {
        return korvane::hashValues(v.name, v.id, v.data);
    }
};
template <> struct std::hash<korvane::AssistantOtherPart> {
    std::size_t operator()(const korvane::AssistantOtherPart& v) const {
        return korvane::hashValues(v.type, v.raw);
    }
};
template <> struct std::hash<korvane::AssistantMessagePart> {
    std::size_t operator()(const korvane::AssistantMessagePart& v) const {
        return std::visit([&](const auto& part) { return korvane::hashValues(v.value().index(), part); },
                          v.value());
    }
};
