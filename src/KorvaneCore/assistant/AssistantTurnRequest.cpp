/*
 * Builds the JSON body that posts one assistant turn. Both constructors end in the one that takes
 * a list of messages, and the arguments are stored unchecked. json() turns the stored members into
 * an object, and jsonBody() takes that object, searches it for numbers that cannot be written and
 * only then makes the text. A bad number therefore shows up when the body is made, not when the
 * request is constructed.
 */
#include "KorvaneCore/assistant/AssistantTurnRequest.h"

#include "Base/Error.h"

#include <cmath>
#include <utility>

namespace korvane {

namespace {

// The writer puts null where a number cannot be written; a body must fail instead.
bool holdsOnlyWritableNumbers(const JSONValue& value) {
    // Walks the value depth first and stops at the first bad number. NaN and infinity can only sit
    // in the double kind, so other scalars pass through the default. A new container kind would
    // need its own case here, or its contents would go unchecked. Empty arrays and objects pass.
    switch (value.kind()) {
    case JSONValue::Kind::double_:
        return std::isfinite(*value.doubleValue());
    case JSONValue::Kind::array:
        for (const auto& element : *value.arrayValue()) {
            if (!holdsOnlyWritableNumbers(element)) {
                return false;
            }
        }
        return true;
    case JSONValue::Kind::object:
        for (const auto& [key, member] : *value.objectValue()) {
            if (!holdsOnlyWritableNumbers(member)) {
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

} // namespace

AssistantTurnRequest::AssistantTurnRequest(
    std::string model, std::string path, std::optional<std::string> chatId,
    std::optional<std::vector<std::int64_t>> skillIds, std::optional<std::vector<std::string>> attachmentIds,
    std::optional<AssistantMode> mode, std::optional<AssistantEffort> effort,
    std::optional<std::string> imageModel, std::optional<AssistantTurnLocation> location,
    std::vector<AssistantUIMessage> messages)
    : model(std::move(model))
    , path(std::move(path))
    , chatId(std::move(chatId))
    , skillIds(std::move(skillIds))
    , attachmentIds(std::move(attachmentIds))
    , mode(mode)
    , effort(effort)
    , imageModel(std::move(imageModel))
    , location(location)
    , messages(std::move(messages)) {}

AssistantTurnRequest::AssistantTurnRequest(
    std::string model, std::string path, std::optional<std::string> chatId,
    std::optional<std::vector<std::int64_t>> skillIds, std::optional<std::vector<std::string>> attachmentIds,
    std::optional<AssistantMode> mode, std::optional<AssistantEffort> effort,
    std::optional<std::string> imageModel, std::optional<AssistantTurnLocation> location,
    AssistantUIMessage message)
    : AssistantTurnRequest(std::move(model), std::move(path), std::move(chatId), std::move(skillIds),
                           std::move(attachmentIds), mode, effort, std::move(imageModel), location,
                           std::vector<AssistantUIMessage>{std::move(message)}) {}

JSONValue AssistantTurnRequest::json() const {
    JSONValue::Object object{{"model", model}, {"path", path}};
    if (chatId && !chatId->empty()) {
        object.emplace("chatId", *chatId);
    }
    if (skillIds && !skillIds->empty()) {
        object.emplace("skillIds", JSONValue::encoding(*skillIds));
    }
    if (attachmentIds && !attachmentIds->empty()) {
        object.emplace("attachmentIds", JSONValue::encoding(*attachmentIds));
    }
    // Mode, effort and location have no empty form to test, so being set is enough for them to be
    // sent.
    if (mode) {
        object.emplace("mode", JSONValue::encoding(*mode));
    }
    if (effort) {
        object.emplace("effort", JSONValue::encoding(*effort));
    }
    if (imageModel && !imageModel->empty()) {
        object.emplace("imageModel", *imageModel);
    }
    if (location) {
        object.emplace("location", JSONValue::encoding(*location));
    }
    // Written even when the list is empty, unlike the optional lists above.
    object.emplace("messages", JSONValue::encoding(messages));
    return object;
}

std::string AssistantTurnRequest::jsonBody() const {
    const JSONValue value = json();
    // The finished object is searched rather than the members, so a number nested at any depth is
    // covered, not only those of the location.
    if (!holdsOnlyWritableNumbers(value)) {
        throw Error("The turn request holds a number that JSON cannot write (not finite)");
    }
    return value.compactJSONString();
}

} // namespace korvane
