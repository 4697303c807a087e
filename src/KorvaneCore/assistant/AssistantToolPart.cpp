/*
 * Converts a tool part to and from its JSON object, and moves it through the steps of an approval.
 * The tool's name and its dynamic flag share the "type" member on the wire, so wireType and
 * fromJSON must agree on how it is spelled. The rendering is derived from the other fields and is
 * not written out: fromJSON builds it again, while the approval steps clear it until
 * refreshRendering is called.
 */
#include "KorvaneCore/assistant/AssistantToolPart.h"

#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

namespace {

constexpr std::string_view toolPrefix = "tool-";

// A member of another type counts as absent, so a number under "title" gives no title and one
// under "state" makes fromJSON refuse the part.
std::optional<std::string> text(const JSONValue& object, const char* key) {
    const JSONValue* member = object[key];
    if (member && member->stringValue()) {
        return *member->stringValue();
    }
    return std::nullopt;
}

std::optional<JSONValue> anyValue(const JSONValue& object, const char* key) {
    if (const JSONValue* member = object[key]) {
        return *member;
    }
    return std::nullopt;
}

} // namespace

// The rendering doesn't follow its sources by itself: after a change to any field passed here, it
// is out of date until this runs again.
void AssistantToolPart::refreshRendering() {
    rendering = AssistantToolRendering::make(toolName, isDynamic, state, input, output, errorText);
}

// Reads the "title" inside the tool's input, which is separate from the part's own `title` field.
std::optional<std::string> AssistantToolPart::inputTitle() const {
    if (!input) {
        return std::nullopt;
    }
    if (const JSONValue* title = (*input)["title"]; title && title->stringValue()) {
        return trimmedNonEmpty(*title->stringValue());
    }
    return std::nullopt;
}

std::string AssistantToolPart::wireType() const {
    return isDynamic ? "dynamic-tool" : std::string(toolPrefix) + toolName;
}

JSONValue::Object AssistantToolPart::json() const {
    JSONValue::Object members;
    members.emplace("type", wireType());
    members.emplace("toolCallId", toolCallId);
    members.emplace("state", state.wireValue());
    if (isDynamic) {
        members.emplace("toolName", toolName);
    }
    if (title) {
        members.emplace("title", *title);
    }
    if (input) {
        members.emplace("input", *input);
    }
    if (output) {
        members.emplace("output", *output);
    }
    if (rawInput) {
        members.emplace("rawInput", *rawInput);
    }
    if (errorText) {
        members.emplace("errorText", *errorText);
    }
    // Written only when true; fromJSON reads a missing member as false, so nothing is lost.
    if (preliminary) {
        members.emplace("preliminary", true);
    }
    if (approval) {
        members.emplace("approval", *approval);
    }
    return members;
}

std::optional<AssistantToolPart> AssistantToolPart::fromJSON(const JSONValue& value) {
    auto type = text(value, "type");
    auto toolCallId = text(value, "toolCallId");
    auto state = text(value, "state");
    if (!type || !toolCallId || !state) {
        return std::nullopt;
    }
    AssistantToolPart part;
    if (*type == "dynamic-tool") {
        auto toolName = text(value, "toolName");
        if (!toolName || toolName->empty()) {
            return std::nullopt;
        }
        part.isDynamic = true;
        part.toolName = *toolName;
    } else if (type->starts_with(toolPrefix) && type->size() > toolPrefix.size()) {
        // "tool-editImage" gives the name "editImage"; a bare "tool-" names no tool and is
        // refused.
        part.toolName = type->substr(toolPrefix.size());
    } else {
        return std::nullopt;
    }
    part.toolCallId = *toolCallId;
    part.state = AssistantToolState::fromWireValue(*state);
    part.title = text(value, "title");
    part.errorText = text(value, "errorText");
    part.input = anyValue(value, "input");
    part.output = anyValue(value, "output");
    part.rawInput = anyValue(value, "rawInput");
    part.approval = anyValue(value, "approval");
    const JSONValue* preliminary = value["preliminary"];
    part.preliminary = preliminary && preliminary->boolValue() == true;
    part.refreshRendering();
    return part;
}

void AssistantToolPart::requestApproval(const std::string& approvalId) {
    state = AssistantToolState::Case::approvalRequested;
    // Replaces the whole approval, so an answer left from an earlier request does not carry over.
    approval = JSONValue::object({{"id", approvalId}});
    rendering.reset();
}

void AssistantToolPart::respondToApproval(const std::string& approvalId, bool approved,
                                          const std::optional<std::string>& reason) {
    state = AssistantToolState::Case::approvalResponded;
    JSONValue::Object members;
    // Starts from the members already there, so extra ones sent with the request survive the
    // answer. An earlier "reason" also stays when none is given now. An approval that is missing
    // or not an object starts empty.
    if (approval && approval->objectValue()) {
        members = *approval->objectValue();
    }
    members.insert_or_assign("id", approvalId);
    members.insert_or_assign("approved", approved);
    if (reason) {
        members.insert_or_assign("reason", *reason);
    }
    approval = JSONValue(std::move(members));
    rendering.reset();
}

} // namespace korvane
