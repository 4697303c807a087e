// The assistant's GraphQL answers: the chats its turns stored (listed, opened, renamed, deleted),
// the credits its turns use up, the models, efforts, picture models and skills a turn can pick, and
// the photo cards of the photos the service holds.
#include "testing/LocalService/LocalServiceAssistant.h"
#include "testing/LocalService/LocalServiceStore.h"

#include <string>

namespace korvane::testing::localservice {

namespace {

// Answers the assistant's GraphQL operations by name. The chats and credits come from the
// Assistant, whose turns change them, while the models and skills are fixed lists. Each answer is
// built as a full object and handed to selectedData with the call's document. Fields of the
// account go through one helper that wraps them in "me". Variables are checked before the
// assistant or the store is asked, and a name that is not handled here gives an empty optional.
constexpr const char* chatType = "AssistantChat";

OrderedJSON effort(const char* level, bool isDefault) {
    return OrderedJSON::Object{{"__typename", "AssistantEffort"}, {"level", level}, {"isDefault", isDefault}};
}

// Models from three providers: one marked default with its default effort marked, one whose
// efforts mark none (the client then picks medium, which it does not offer), one without efforts.
OrderedJSON models() {
    const auto model = [](const char* id, const char* label, const char* provider, bool isDefault,
                          OrderedJSON::Array efforts) {
        return OrderedJSON::Object{{"__typename", "AssistantModel"},
                                   {"id", id},
                                   {"label", label},
                                   {"provider", provider},
                                   {"isDefault", isDefault},
                                   {"efforts", std::move(efforts)}};
    };
    return OrderedJSON::Array{
        model("gpt-5.5", "GPT-5.5", "openai", true,
              {effort("low", false), effort("medium", false), effort("high", true)}),
        model("gpt-5.5-mini", "GPT-5.5 mini", "openai", false, {effort("low", false), effort("high", false)}),
        model("claude-sonnet", "Claude Sonnet", "anthropic", false, {effort("medium", true)}),
        model("gemini-pro", "Gemini Pro", "google", false, {})};
}

OrderedJSON imageModels() {
    const auto model = [](const char* id, const char* label, const char* provider, bool isDefault) {
        return OrderedJSON::Object{{"__typename", "AssistantImageModel"},
                                   {"id", id},
                                   {"label", label},
                                   {"provider", provider},
                                   {"isDefault", isDefault}};
    };
    // The default is the second entry, so a client that simply takes the first model picks a
    // different one from a client that reads the mark.
    return OrderedJSON::Array{model("gpt-image-1", "GPT Image", "openai", false),
                              model("gemini-nano-banana-3", "Nano Banana 3", "google", true)};
}

// The account's skills in the service's order, which is not their sort order; one is switched off.
OrderedJSON skills() {
    // The sort place comes before the id, and both are plain integers, so swapping them would
    // still compile: in the first entry 2 is the sort place and 11 the id.
    const auto skill = [](bool enabled, std::int64_t sort, std::int64_t id, const char* slug,
                          const char* name, const char* description) {
        return OrderedJSON::Object{{"__typename", "UserAiSkill"},
                                   {"enabled", enabled},
                                   {"sort", sort},
                                   {"skill", OrderedJSON::Object{{"__typename", "AiSkill"},
                                                                 {"id", id},
                                                                 {"slug", slug},
                                                                 {"name", name},
                                                                 {"description", description}}}};
    };
    return OrderedJSON::Array{
        skill(true, 2, 11, "summarize", "Summarize", "Sums up the photos or the journey in a few lines."),
        skill(true, 1, 12, "caption", "Caption", "Writes a caption for each photo."),
        skill(false, 3, 13, "critique", "Critique", "Looks at composition, light and focus."),
        skill(true, 4, 14, "plan-trip", "Plan a trip", "Plans the days of a journey around the light."),
        // More than the five a message may invoke.
        skill(true, 5, 15, "keywords", "Keywords", "Suggests keywords for each photo."),
        skill(true, 7, 16, "story", "Story", "Tells the journey as a short story."),
        skill(true, 6, 17, "sunrise", "Sunrise", "Finds when and where the first light falls.")};
}

// The list, the opened chat and the renamed chat share this form, messages included. The times are
// sent as doubles, which hold whole numbers exactly up to 2^53.
OrderedJSON summary(const LocalServiceChat& chat) {
    return OrderedJSON::Object{{"__typename", chatType},
                               {"id", chat.id},
                               {"title", chat.title},
                               {"model", chat.model},
                               {"lastPath", chat.lastPath},
                               {"messages", chat.messages},
                               {"createdAt", static_cast<double>(chat.createdAt)},
                               {"updatedAt", static_cast<double>(chat.updatedAt)}};
}

// The flag tells a missing variable from an empty one: a title of "" is present and returns empty,
// while an absent one, or a number in its place, returns empty with the flag false.
std::string textVariable(const OrderedJSON* variables, std::string_view key, bool& present) {
    const OrderedJSON* member = variables ? variables->member(key) : nullptr;
    const std::string* text = member ? member->stringValue() : nullptr;
    present = text != nullptr;
    return text ? *text : std::string();
}

} // namespace

std::optional<ScriptedResponse> chatOperation(GraphQLCall& call, Assistant& assistant) {
    const std::string& operation = call.operation;
    // Every answer under "me" carries the account's id and its current credit balance, with the
    // operation's own fields added after them.
    const auto me = [&](OrderedJSON::Object fields) {
        OrderedJSON::Object user{
            {"__typename", "User"}, {"id", call.accountID}, {"creditBalance", assistant.credits()}};
        for (auto& entry : fields.entries) {
            user.setValue(entry.key, std::move(entry.value));
        }
        return selectedData(OrderedJSON::Object{{"me", std::move(user)}}, call.document);
    };
    if (operation == "AssistantChatList") {
        const Page page = pageOf(call.variables);
        if (page.error) {
            return operationError(*page.error);
        }
        const auto chats = assistant.chatsNewestFirst();
        // The cut is made from the size of the same list the loop reads. With begin at 2 and end
        // at 4, the edges are chats 2 and 3, counted from 0; equal bounds give an empty page.
        const PageSlice cut = slice(page, chats.size());
        OrderedJSON::Array edges;
        for (std::size_t i = cut.begin; i < cut.end; ++i) {
            edges.push_back(summary(chats[i]));
        }
        return me({{"assistantChats", connection("AssistantChatConnection", std::move(edges), cut.info)}});
    }
    if (operation == "AssistantChat") {
        bool present = false;
        const std::string id = textVariable(call.variables, "id", present);
        if (!present) {
            return operationError("AssistantChat needs the chat's id");
        }
        // An unknown id is no error here: the chat stays null and is answered as null, whereas
        // renaming an unknown chat answers with an error.
        OrderedJSON chat = nullptr;
        for (const LocalServiceChat& stored : assistant.chats()) {
            if (stored.id == id) {
                chat = summary(stored);
            }
        }
        return me({{"assistantChat", std::move(chat)}});
    }
    if (operation == "RenameAssistantChat") {
        bool hasID = false, hasTitle = false;
        const std::string id = textVariable(call.variables, "id", hasID);
        const std::string title = textVariable(call.variables, "title", hasTitle);
        // Both variables must be strings, but an empty title gets through to renameChat.
        if (!hasID || !hasTitle) {
            return operationError("RenameAssistantChat needs the chat's id and its new title");
        }
        const auto renamed = assistant.renameChat(id, title);
        if (!renamed) {
            return operationError("No chat has the id \"" + id + "\"");
        }
        return selectedData(OrderedJSON::Object{{"renameAssistantChat", summary(*renamed)}}, call.document);
    }
    if (operation == "DeleteAssistantChat") {
        bool present = false;
        const std::string id = textVariable(call.variables, "id", present);
        if (!present) {
            return operationError("DeleteAssistantChat needs the chat's id");
        }
        // The result of deleteChat is itself the answer, so no separate error is made for an id
        // that is not stored.
        return selectedData(OrderedJSON::Object{{"deleteAssistantChat", assistant.deleteChat(id)}},
                            call.document);
    }
    if (operation == "AssistantCredits") {
        // No fields are needed, because the helper puts the credit balance in by itself.
        return me({});
    }
    if (operation == "AssistantModels") {
        return selectedData(OrderedJSON::Object{{"assistantModels", models()}}, call.document);
    }
    if (operation == "AssistantImageModels") {
        return selectedData(OrderedJSON::Object{{"assistantImageModels", imageModels()}}, call.document);
    }
    if (operation == "AssistantAiSkills") {
        return selectedData(OrderedJSON::Object{{"myAiSkills", skills()}}, call.document);
    }
    if (operation == "AssistantPhotoCard") {
        const auto id = integerVariable(call.variables, "id");
        if (!id) {
            return operationError("AssistantPhotoCard needs the photo's id");
        }
        // Measuring comes before the lookup, so the photo is read from the store as the measuring
        // leaves it. An id that finds no photo answers with a null image; a missing id is an
        // error.
        measureMedia(call.store);
        const StoredPhoto* photo = findPhoto(call.store, *id);
        return selectedData(
            OrderedJSON::Object{{"image", photo ? photoNode(call, *photo) : OrderedJSON(nullptr)}},
            call.document);
    }
    // An empty optional says that the operation is none of these, which the caller can tell apart
    // from an operation that was handled and failed.
    return std::nullopt;
}

} // namespace korvane::testing::localservice
