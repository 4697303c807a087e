/*
 * Converts message parts between JSON objects and a variant with one alternative per part type.
 * Reading picks the alternative from the "type" text, testing exact names and the narrower
 * prefixes before the general "data-" one, and keeps an unknown type whole. Writing, naming the
 * type and measuring memory each visit the variant, so a new alternative has to be handled in all
 * of them as well as in the reader.
 */
#include "KorvaneCore/assistant/AssistantMessagePart.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientReading.h"

#include <type_traits>

namespace korvane {

namespace {

constexpr std::string_view dataPrefix = "data-";

// A member of another JSON type is treated like a missing one. The result is a copy, so callers
// may move from it without touching the object.
std::optional<std::string> text(const JSONValue& object, const char* key) {
    const JSONValue* member = object[key];
    if (member && member->stringValue()) {
        return *member->stringValue();
    }
    return std::nullopt;
}

bool streaming(const JSONValue& object) {
    // An absent state compares unequal, so it reads as not streaming, as does any other word.
    return text(object, "state") == "streaming";
}

// "state" is written only while streaming. A part that arrived with some other state therefore
// goes back without that member.
JSONValue::Object textObject(const char* type, const std::string& text, bool isStreaming) {
    JSONValue::Object members{{"type", type}, {"text", text}};
    if (isStreaming) {
        members.emplace("state", "streaming");
    }
    return members;
}

} // namespace

namespace {

std::size_t heldText(const std::optional<std::string>& text) {
    return text ? text->size() : 0;
}

std::size_t heldJSON(const std::optional<JSONValue>& value) {
    return value ? value->heldBytes() : 0;
}

} // namespace

std::size_t AssistantMessagePart::heldBytes() const noexcept {
    // The size of the whole variant, whichever alternative is held. Text lengths are added on top,
    // so a text part holding "hello" counts as this plus 5.
    const std::size_t room = sizeof(AssistantMessagePart);
    return std::visit(
        [&](const auto& part) -> std::size_t {
            using Part = std::decay_t<decltype(part)>;
            // The branches are chosen at compile time, and an alternative without one falls to the
            // last branch and counts only its fixed room. Any new part that owns text or JSON
            // needs its own branch, or its contents go uncounted.
            if constexpr (std::is_same_v<Part, AssistantTextPart> ||
                          std::is_same_v<Part, AssistantReasoningPart>) {
                return room + part.text.size();
            } else if constexpr (std::is_same_v<Part, AssistantFilePart>) {
                return room + part.mediaType.size() + part.url.size() + heldText(part.filename);
            } else if constexpr (std::is_same_v<Part, AssistantContextRefData>) {
                return room + part.label.size();
            } else if constexpr (std::is_same_v<Part, AssistantToolPart>) {
                return room + part.toolCallId.size() + part.toolName.size() + heldText(part.title) +
                       heldJSON(part.input) + heldJSON(part.output) + heldJSON(part.rawInput) +
                       heldText(part.errorText) + heldJSON(part.approval) + part.inputText.size();
            } else if constexpr (std::is_same_v<Part, AssistantDataPart>) {
                return room + part.name.size() + heldText(part.id) + part.data.heldBytes();
            } else if constexpr (std::is_same_v<Part, AssistantOtherPart>) {
                return room + part.type.size() + part.raw.heldBytes();
            } else {
                return room;
            }
        },
        value_);
}

std::string AssistantMessagePart::wireType() const {
    // There is one overload per alternative and no catch-all, so adding an alternative without one
    // fails to compile.
    struct Visitor {
        std::string operator()(const AssistantTextPart&) const { return "text"; }
        std::string operator()(const AssistantReasoningPart&) const { return "reasoning"; }
        std::string operator()(const AssistantStepStart&) const { return "step-start"; }
        std::string operator()(const AssistantFilePart&) const { return "file"; }
        std::string operator()(const AssistantContextRefData&) const { return std::string(contextRefType); }
        std::string operator()(const AssistantToolPart& tool) const { return tool.wireType(); }
        std::string operator()(const AssistantDataPart& data) const {
            return std::string(dataPrefix) + data.name;
        }
        std::string operator()(const AssistantOtherPart& other) const { return other.type; }
    };
    return std::visit(Visitor{}, value_);
}

// A known type lacking a required member gives none and does not fall through to the unknown part
// at the end. That end is reached only by types no earlier test claims.
std::optional<AssistantMessagePart> AssistantMessagePart::fromJSON(const JSONValue& value) {
    if (!value.objectValue()) {
        return std::nullopt;
    }
    auto type = text(value, "type");
    if (!type) {
        return std::nullopt;
    }
    if (*type == "text" || *type == "reasoning") {
        auto body = text(value, "text");
        // Only absence is refused; an empty text still makes a part.
        if (!body) {
            return std::nullopt;
        }
        if (*type == "text") {
            return AssistantMessagePart(AssistantTextPart{std::move(*body), streaming(value)});
        }
        // The two empty values are the start and end times, which have no member in the JSON.
        return AssistantMessagePart(AssistantReasoningPart{std::move(*body), streaming(value), {}, {}});
    }
    if (*type == "step-start") {
        return AssistantMessagePart(AssistantStepStart{});
    }
    if (*type == "file") {
        auto url = text(value, "url");
        auto mediaType = text(value, "mediaType");
        if (!url || !mediaType) {
            return std::nullopt;
        }
        return AssistantMessagePart(
            AssistantFilePart{std::move(*mediaType), std::move(*url), text(value, "filename")});
    }
    // Must stay ahead of the "data-" test, since this type has that prefix too and would otherwise
    // become a plain data part named "contextRef".
    if (*type == contextRefType) {
        const JSONValue* data = value["data"];
        if (!data) {
            return std::nullopt;
        }
        try {
            // Unlike a plain data part, a reference must decode, and a failure here turns into
            // none so that the exception does not leave the reader.
            return AssistantMessagePart(decoded<AssistantContextRefData>(*data));
        } catch (const JSONValue::DecodingError&) {
            return std::nullopt;
        }
    }
    if (*type == "dynamic-tool" || type->starts_with("tool-")) {
        if (auto tool = AssistantToolPart::fromJSON(value)) {
            return AssistantMessagePart(std::move(*tool));
        }
        return std::nullopt;
    }
    // The size test sends a bare "data-" to the unknown part, so a data part read here has a
    // non-empty name: "data-answers" gives "answers".
    if (type->starts_with(dataPrefix) && type->size() > dataPrefix.size()) {
        const JSONValue* data = value["data"];
        // Missing data becomes null and is later written as an explicit null member, so such a
        // part does not go back exactly as it came.
        return AssistantMessagePart(AssistantDataPart{type->substr(dataPrefix.size()), text(value, "id"),
                                                      data ? *data : JSONValue()});
    }
    // The type is moved from its own copy, so the object stored as raw still has its "type"
    // member.
    return AssistantMessagePart(AssistantOtherPart{std::move(*type), value});
}

// Builds the object fromJSON reads, taking the type words and prefixes from the same constants
// where those exist. Optional members are left out when unset rather than written as null.
JSONValue AssistantMessagePart::json() const {
    struct Visitor {
        JSONValue operator()(const AssistantTextPart& p) const {
            return textObject("text", p.text, p.isStreaming);
        }
        JSONValue operator()(const AssistantReasoningPart& p) const {
            return textObject("reasoning", p.text, p.isStreaming);
        }
        JSONValue operator()(const AssistantStepStart&) const {
            return JSONValue::object({{"type", "step-start"}});
        }
        JSONValue operator()(const AssistantFilePart& p) const {
            JSONValue::Object members{{"type", "file"}, {"mediaType", p.mediaType}, {"url", p.url}};
            if (p.filename) {
                members.emplace("filename", *p.filename);
            }
            return members;
        }
        JSONValue operator()(const AssistantContextRefData& ref) const {
            // The reference goes out as its own coder writes it, read back as the text it makes.
            JSONValue data;
            try {
                if (auto reread = JSONValue::fromJSONString(
                        JSONCoder<AssistantContextRefData>::encode(ref).jsonString())) {
                    data = std::move(*reread);
                }
            } catch (const Error&) {
            }
            return JSONValue::Object{{"type", std::string(contextRefType)}, {"data", std::move(data)}};
        }
        JSONValue operator()(const AssistantToolPart& tool) const { return tool.json(); }
        JSONValue operator()(const AssistantDataPart& p) const {
            JSONValue::Object members{{"type", std::string(dataPrefix) + p.name}, {"data", p.data}};
            if (p.id) {
                members.emplace("id", *p.id);
            }
            return members;
        }
        // The stored object is returned as it is, so changing the separate type field alters
        // wireType() but not what is written.
        JSONValue operator()(const AssistantOtherPart& p) const { return p.raw; }
    };
    return std::visit(Visitor{}, value_);
}

// Turns the reader's empty result into an exception, for callers that decode through JSONCoder.
// The message is the same for every cause, so it does not tell which member was at fault.
AssistantMessagePart JSONCoder<AssistantMessagePart>::decode(const JSONValue& value) {
    if (auto part = AssistantMessagePart::fromJSON(value)) {
        return std::move(*part);
    }
    throw AssistantDecodingError({}, "Malformed message part");
}

} // namespace korvane
