// The assistant's turns: the request read as the client writes it, the script its words pick, and
// the stream of events it plays, the chat it makes or adds to kept on the way.

#include "KorvaneCore/assistant/AssistantChatTitle.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "Text/ASCIICase.h"
#include "testing/LocalService/LocalServiceAssistant.h"
#include "testing/LocalService/LocalServiceAssistantStream.h"
#include "testing/LocalService/LocalServiceStore.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <variant>

namespace korvane::testing::localservice {

// Answers one posted turn of the assistant's chat with a scripted stream of events.
// Assistant::turn drives it: turnRefusal checks the request's outer form, readTurnRequest checks
// the body and reduces it to a TurnRequest, and a script is chosen by force or by the user's
// words. The script is filled with values of this turn, and the message folded from it is stored
// in the chat before the answer is returned. The library's photos are read under the media lock,
// which is let go before the assistant's own lock is taken. A refusal on the way leaves the chats
// and the credits as they were.
const char* Assistant::defaultScript = "links";
const char* Assistant::aiDisabledMessage = "AI features are turned off.";

OrderedJSON::Object photoEntity(const StoredPhoto& photo, const std::string& baseURL) {
    // Both pictures carry the photo's own width and height, the thumbnail too; they differ in the
    // address alone.
    const auto image = [&](const char* kind) {
        OrderedJSON::Object out{{"url", photoURL(baseURL, photo.imageId, kind)}};
        // The size is sent as a pair or left out: a photo of 4000 by 0 gets neither key, so a
        // reader never meets half a size or a zero.
        if (photo.width > 0 && photo.height > 0) {
            out.setValue("width", photo.width);
            out.setValue("height", photo.height);
        }
        return out;
    };
    return OrderedJSON::Object{{"kind", "photo"},
                               {"id", photo.imageId},
                               {"name", photo.name},
                               {"thumbnail", image("thumbnail")},
                               {"original", image("fullsize")}};
}

namespace {

// A null reason leaves the "reason" key out of the body, as the answer for an unknown chat id
// does.
ScriptedResponse jsonError(int status, const std::string& message, const char* reason) {
    OrderedJSON::Object body{{"error", message}};
    if (reason) {
        body.setValue("reason", std::string(reason));
    }
    return ScriptedResponse::json(status, OrderedJSON::text(body, 0));
}

// The text of a JSON string without its quotes, for a value put inside a script's strings.
std::string escaped(std::string_view text) {
    // The writer puts the quotes around the text, and the substr takes one character off each end:
    // a"b is written as "a\"b", six characters, and the middle four, a\"b, are returned. An empty
    // text is written as two quotes and comes back empty.
    std::string out;
    OrderedJSON::writeString(text, out);
    return out.substr(1, out.size() - 2);
}

// What a turn uses of a request that passed the checks. The image model, effort, skills,
// attachments and location are checked for their form but not carried here, so they do not change
// the answer.
struct TurnRequest {
    std::string model;
    std::string path;
    std::optional<std::string> chatId;
    std::optional<std::string> mode;
    OrderedJSON userMessage;
    std::string userText;
};

// JSON has one kind of number, so 3.0 counts as whole and 3.5 does not. A value that is no number,
// or not a finite one, fails before the floor is compared, and a magnitude of 9.3e18 or more is
// turned down as well.
bool isInteger(const OrderedJSON& value) {
    const auto number = value.numberValue();
    return number && std::isfinite(*number) && std::floor(*number) == *number && std::fabs(*number) < 9.3e18;
}

// A fault of the request's own fields: a null, a text that is none, a value outside its choices.
std::optional<std::string> turnFieldFault(const OrderedJSON::Object& object) {
    // This looks at every top-level key, also at those no later check names, but not at nulls
    // nested deeper. The checks below can therefore treat a key as either absent or holding a
    // value.
    for (const auto& entry : object.entries) {
        if (entry.value.isNull()) {
            return "The turn request's \"" + entry.key + "\" is null: a key without a value is left out.";
        }
    }
    // Being required matters just for a missing key: a value of the wrong type is a fault either
    // way, and an empty string passes here.
    const auto text = [&](std::string_view key, bool required) -> std::optional<std::string> {
        const OrderedJSON* value = object.value(key);
        if (!value) {
            return required
                       ? std::optional<std::string>("The turn request has no \"" + std::string(key) + "\".")
                       : std::nullopt;
        }
        if (!value->stringValue()) {
            return "The turn request's \"" + std::string(key) + "\" is not a string.";
        }
        return std::nullopt;
    };
    for (const char* key : {"model", "path"}) {
        if (auto error = text(key, true)) {
            return *error;
        }
    }
    for (const char* key : {"chatId", "imageModel", "mode", "effort"}) {
        if (auto error = text(key, false)) {
            return *error;
        }
    }
    // A chatId that is present makes the turn look for a stored chat, and an absent one makes a
    // new chat. An empty one would end as an unknown chat, so it is named as a fault of the
    // request here.
    if (auto chatId = object.string("chatId"); chatId && chatId->empty()) {
        return std::string("The turn request's \"chatId\" is empty: a new chat sends none.");
    }
    // Leaving the mode out is no fault: the turn then fills "edit" into the script.
    if (auto mode = object.string("mode"); mode && *mode != "plan" && *mode != "edit") {
        return "The turn request's \"mode\" is \"" + *mode + "\", not \"plan\" or \"edit\".";
    }
    if (auto effort = object.string("effort");
        effort && *effort != "low" && *effort != "medium" && *effort != "high") {
        return "The turn request's \"effort\" is \"" + *effort + "\", not \"low\", \"medium\" or \"high\".";
    }
    return std::nullopt;
}

// A fault of what a request may bring besides: its skills, attachments and location.
std::optional<std::string> turnContextFault(const OrderedJSON::Object& object) {
    // A missing key and an empty list both pass, since all_of holds for no items. The check is a
    // plain function pointer, so a lambda given for it cannot capture anything.
    const auto list = [&](std::string_view key, bool (*fits)(const OrderedJSON&),
                          const char* what) -> std::optional<std::string> {
        const OrderedJSON* value = object.value(key);
        if (!value) {
            return std::nullopt;
        }
        const OrderedJSON::Array* items = value->arrayValue();
        if (!items || !std::all_of(items->begin(), items->end(), fits)) {
            return "The turn request's \"" + std::string(key) + "\" is not a list of " + what + ".";
        }
        return std::nullopt;
    };
    if (auto error = list("skillIds", isInteger, "whole numbers")) {
        return *error;
    }
    if (auto error = list(
            "attachmentIds", [](const OrderedJSON& item) { return item.stringValue() != nullptr; },
            "strings")) {
        return *error;
    }
    if (const OrderedJSON* location = object.value("location")) {
        const auto number = [&](std::string_view key) {
            const OrderedJSON* value = location->member(key);
            return value ? value->numberValue() : std::nullopt;
        };
        const auto latitude = number("latitude");
        const auto longitude = number("longitude");
        // The limits themselves are allowed: a latitude of 90 or a longitude of -180 passes, 90.5
        // does not. A missing or non-numeric coordinate gets the same message as one out of range.
        if (!location->objectValue() || !latitude || !longitude || std::fabs(*latitude) > 90 ||
            std::fabs(*longitude) > 180) {
            return std::string("The turn request's \"location\" needs a \"latitude\" within ±90 and a "
                               "\"longitude\" within ±180.");
        }
        // The accuracy may be left out. When it is there but is no number, value_or makes it -1,
        // which fails the comparison just as a negative number does; 0 passes. Writing it as a
        // negated >= also catches a NaN.
        if (location->member("accuracyMeters") && !(number("accuracyMeters").value_or(-1) >= 0)) {
            return std::string("The turn request's \"location\" has an \"accuracyMeters\" that is not a "
                               "number of metres.");
        }
    }
    return std::nullopt;
}

// A fault of the messages: none, one without its id, role or typed parts, or a last one that is not
// the user's.
std::optional<std::string> turnMessagesFault(const OrderedJSON::Object& object) {
    const OrderedJSON* messages = object.value("messages");
    if (!messages) {
        return std::string("The turn request has no \"messages\".");
    }
    const OrderedJSON::Array* list_ = messages->arrayValue();
    if (!list_ || list_->empty()) {
        return std::string("The turn request's \"messages\" is not a list holding the new user message.");
    }
    for (const OrderedJSON& message : *list_) {
        const OrderedJSON::Object* fields = message.objectValue();
        // The role stays null when the message is no object or its role is no string, so the
        // condition below can test the pointer before it compares the text.
        const std::string* role =
            fields && fields->value("role") ? fields->value("role")->stringValue() : nullptr;
        if (!fields || !fields->string("id") || !role ||
            (*role != "user" && *role != "assistant" && *role != "system")) {
            return std::string(
                "A message of the turn request needs a string \"id\" and a \"role\" of \"user\", "
                "\"assistant\" or \"system\".");
        }
        const OrderedJSON* parts = fields->value("parts");
        const OrderedJSON::Array* items = parts ? parts->arrayValue() : nullptr;
        // An empty list of parts passes. Such a message has no text, so no word of it can pick a
        // script and the default one is played.
        if (!items || !std::all_of(items->begin(), items->end(), [](const OrderedJSON& part) {
                const OrderedJSON* type = part.member("type");
                return type && type->stringValue();
            })) {
            return std::string(
                "A message of the turn request needs \"parts\", a list of objects with a string "
                "\"type\".");
        }
    }
    // The chain of calls needs the loop above: it has shown that the list is not empty and that
    // each message is an object with a string role.
    if (list_->back().objectValue()->stringOrEmpty("role") != "user") {
        return std::string("The last message of the turn request is not the user's.");
    }
    return std::nullopt;
}

// The turn request read as the client writes it, or why it cannot be.
std::variant<TurnRequest, std::string> readTurnRequest(const std::string& body) {
    OrderedJSON parsed;
    try {
        parsed = OrderedJSON::parse(std::string_view(body));
    } catch (const OrderedJSON::ParseError& error) {
        return "The turn request is not JSON: " + error.reason + " at byte " + std::to_string(error.offset) +
               ".";
    }
    // This points into the parsed body, so what the turn keeps is copied into the request before
    // the body goes out of scope.
    const OrderedJSON::Object* object = parsed.objectValue();
    if (!object) {
        return std::string("The turn request is not a JSON object.");
    }
    using Fault = std::optional<std::string> (*)(const OrderedJSON::Object&);
    // The first fault found is the one answered. The reading below depends on the messages check
    // having passed, because it follows the last message and its parts without testing for null
    // again.
    for (Fault fault : {turnFieldFault, turnContextFault, turnMessagesFault}) {
        if (auto error = fault(*object)) {
            return *error;
        }
    }
    TurnRequest request;
    request.model = object->stringOrEmpty("model");
    request.path = object->stringOrEmpty("path");
    request.chatId = object->string("chatId");
    request.mode = object->string("mode");
    // Of the messages sent, the last one alone is kept. The earlier ones are checked for their
    // form, but the chat's history is the one stored here, not the one the client sends.
    request.userMessage = object->value("messages")->arrayValue()->back();
    for (const OrderedJSON& part : *request.userMessage.member("parts")->arrayValue()) {
        if (part.objectValue()->stringOrEmpty("type") == "text") {
            // Text parts are joined by a line break, put in once there is text before it: "Show"
            // and "photos" become "Show\nphotos", while an empty first part leaves no break at the
            // start. Parts of another type add nothing.
            if (!request.userText.empty()) {
                request.userText += "\n";
            }
            request.userText += part.objectValue()->stringOrEmpty("text");
        }
    }
    return request;
}

// The first word of the text that names a script.
std::string scriptFor(const std::string& text, const std::vector<std::string>& names) {
    // A word is a run of ASCII letters and digits in lower case. With a script named "photos", "My
    // Photos, please" tries "my" at the space, then finds "photos" at the comma. A script whose
    // name has a capital or a hyphen can't be picked this way; it has to be forced.
    std::string word;
    const auto named = [&]() { return std::find(names.begin(), names.end(), word) != names.end(); };
    for (char c : text) {
        if (Text::isASCIIAlphanumeric(c)) {
            word += Text::asciiLowercased(c);
            continue;
        }
        if (named()) {
            return word;
        }
        word.clear();
    }
    // The last word has no separator after it when the text ends in a letter or digit, so it is
    // tested here.
    return named() ? word : Assistant::defaultScript;
}

// The chat's title as the service names it: the first user text that leaves words once its white
// space is collapsed, cut short with "…"; empty while the user has written nothing.
std::string titleOf(const OrderedJSON::Array& messages) {
    // The messages go through their JSON text, because that is the form the decoder takes. An
    // empty result leaves the chat without a title, and a later turn then tries again.
    const auto decoded = AssistantUIMessage::decodeList(OrderedJSON::text(messages, 0));
    return AssistantChatTitle::fromMessages(decoded).value_or("");
}

// What the library search tool answers: the photos the service holds as the assistant's photo
// entities.
std::string photoEntities(const MediaStore& media, const std::string& baseURL) {
    // The caller holds the media lock while this walks the photos. An empty library still answers
    // with success, and an empty list of entities.
    OrderedJSON::Array entities;
    for (const StoredPhoto& photo : media.photos) {
        entities.push_back(photoEntity(photo, baseURL));
    }
    return OrderedJSON::text(OrderedJSON::Object{{"success", true}, {"entities", std::move(entities)}}, 0);
}

// The words after the search: the photos themselves show above them, so the text names only the
// first, linked to its page on the web host as the service writes a photo of the user's own.
std::string photosText(const MediaStore& media, const std::string& baseURL, const std::string& slug) {
    // Besides choosing other words, this keeps front() below from being called on an empty list.
    if (media.photos.empty()) {
        return "Your library holds no photos yet: upload a few and ask again.";
    }
    const StoredPhoto& first = media.photos.front();
    return "Here " +
           std::string(media.photos.size() == 1
                           ? "is the photo"
                           : "are the " + std::to_string(media.photos.size()) + " photos") +
           " I can see in your library. Start with [" + first.name + "](" + baseURL + "/users/" + slug +
           "/images/" + std::to_string(first.imageId) + ").";
}

// Why a turn is refused before it is read: not posted, without a bearer the service gave out, not
// asking for events, or while the account's AI switch is off (asked before the assistant's own lock
// is taken: the switch lives under the service's).
std::optional<ScriptedResponse> turnRefusal(const RecordedRequest& request, bool authorized,
                                            const std::function<bool()>& aiEnabled) {
    // The first reason that applies is the answer, so a request without a valid bearer learns
    // nothing of the AI switch.
    if (request.method != "POST") {
        return ScriptedResponse::text(405, "A turn is posted.\n");
    }
    if (!authorized) {
        return jsonError(401, "Sign in again: the bearer token is missing or not one this service gave out.",
                         "unauthorized");
    }
    // A missing header counts as empty and is refused. The type may stand among others, as in
    // "application/json, text/event-stream", but it is matched in lower case.
    if (request.header("Accept").value_or("").find("text/event-stream") == std::string::npos) {
        return ScriptedResponse::text(406, "A turn is answered as server-sent events: send "
                                           "\"Accept: text/event-stream\".\n");
    }
    // An unset function counts as the switch being on; calling an empty std::function would throw.
    if (aiEnabled && !aiEnabled()) {
        return jsonError(403, Assistant::aiDisabledMessage, "invalid_request");
    }
    return std::nullopt;
}

// A turn's events as a stream of server-sent events, the trace it was sent with named back.
ScriptedResponse eventStreamAnswer(const RecordedRequest& request, std::vector<StreamStep> steps, bool hold) {
    ScriptedResponse answer{.status = 200,
                            .headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}},
                            .stream = std::move(steps),
                            .ending = hold ? ScriptedResponse::Ending::holdOpen
                                           : ScriptedResponse::Ending::complete};
    if (auto trace = request.header("X-Trace-ID")) {
        answer.headers.emplace_back("X-Trace-ID", *trace);
    }
    if (answer.stream.empty()) {
        // A line that begins with a colon is a comment in server-sent events, so the client gets
        // no event from it while the stream still has one step to send.
        answer.stream.push_back({": no events\n\n", {}, {}});
    }
    return answer;
}

} // namespace

ScriptedResponse Assistant::turn(const RecordedRequest& request, bool authorized, std::string& operation) {
    if (auto refusal = turnRefusal(request, authorized, context_.aiEnabled)) {
        return *refusal;
    }
    auto read = readTurnRequest(request.body);
    if (auto* error = std::get_if<std::string>(&read)) {
        return jsonError(400, *error, "invalid_request");
    }
    // This refers into the variant above, which has to live as long as the turn is used.
    TurnRequest& turn = std::get<TurnRequest>(read);

    std::string photos;
    std::string found;
    {
        // The block ends the media lock before the assistant's lock is taken, so this method never
        // holds both. Both texts are made up front, whether or not the script has a place for
        // them.
        std::lock_guard lock(context_.mediaMutex);
        photos = photosText(context_.media, context_.baseURL, context_.slug);
        found = photoEntities(context_.media, context_.baseURL);
    }
    // A unique_lock, because it is released by hand before the answer is built; the early returns
    // release it on their own.
    std::unique_lock lock(mutex_);
    // The end iterator stands for a new chat from here on. It stays good until the push_back
    // below, as the chats do not change before that.
    auto chat = chats_.end();
    if (turn.chatId) {
        chat =
            std::find_if(chats_.begin(), chats_.end(), [&](const Chat& c) { return c.id == *turn.chatId; });
        if (chat == chats_.end()) {
            return jsonError(404, "No chat has the id \"" + *turn.chatId + "\".", nullptr);
        }
    }
    // A forced script wins over the user's words. The operation is set from here on; the refusals
    // above leave the caller's string untouched.
    const std::string script = forcedScript_ ? *forcedScript_ : scriptFor(turn.userText, scriptNames());
    operation = "assistant " + script;
    const std::string chatId = chat != chats_.end() ? chat->id : "chat-" + randomToken(12);
    // The number is taken now but used up further down: with nextPicture_ at 3 the id is 700003,
    // and a script that refuses leaves 3 for the next turn.
    const std::int64_t pictureId = 700000 + nextPicture_;
    const std::string pictures = context_.baseURL + mediaBase + "assistant/pictures/";
    // Texts that land inside a script's JSON strings are escaped, or a quote in the user's words
    // would break the event. The photo entities are JSON already and go in as they are. The
    // credits show the balance after this turn: 5 gives "4", and 0 stays "0".
    const std::map<std::string, std::string> values{
        {"messageId", "msg-" + randomToken(12)},
        {"chatId", chatId},
        {"model", escaped(turn.model)},
        {"mode", turn.mode.value_or("edit")},
        {"creditsRemaining", std::to_string(std::max<std::int64_t>(0, creditsRemaining_ - 1))},
        {"createdAt", std::to_string(now())},
        {"userText", escaped(turn.userText)},
        {"photos", escaped(photos)},
        {"photoEntities", found},
        {"pictureId", std::to_string(pictureId)},
        {"pictureURL", escaped(pictures + "generated.jpg")},
        {"sourceURL", escaped(pictures + "source.jpg")},
        {"toolCallId", "call-" + randomToken(8)},
    };
    // A fault in the script throws here, before any credit is taken or message stored, and the
    // lock is released as the exception passes.
    const AssistantScript played = readScript(script, values);
    // A refused turn costs no credit and stores nothing, and a new chat's id is dropped with it.
    if (played.refusal) {
        return ScriptedResponse::json(*played.refusal, played.refusalBody);
    }

    // With the gate "hold" and no pause held so far, the names run "hold-1", "hold-2" and so on,
    // and the count goes on across turns. Without a gate the name is empty and the count stands
    // still. The lambda touches members that need the lock held here.
    StreamedTurn streamed = streamOf(played, context_.pauseScale, [this] {
        return pauseGate_.empty() ? std::string() : pauseGate_ + "-" + std::to_string(++pausesHeld_);
    });
    creditsRemaining_ = std::max<std::int64_t>(0, creditsRemaining_ - 1);
    ++nextPicture_;
    if (chat == chats_.end()) {
        // Adding to the list invalidates the old iterator, so it is fetched again to point at the
        // new chat.
        chats_.push_back({.id = chatId, .createdAt = now()});
        chat = chats_.end() - 1;
    }
    chat->messages.push_back(turn.userMessage);
    // The whole reply is stored before the stream is played, so a client that leaves halfway still
    // finds the full message when it opens the chat.
    chat->messages.push_back(std::move(streamed.message));
    chat->model = turn.model;
    chat->lastPath = turn.path;
    chat->updatedAt = now();
    chat->changed = ++changes_;
    // A chat whose first messages held no words is named by the first turn that has some, unless
    // the user has named it.
    if (chat->title.empty() && !chat->renamed) {
        chat->title = titleOf(chat->messages);
    }
    // What follows works on local values, and the chat's iterator must not be used after this.
    lock.unlock();

    ScriptedResponse answer = eventStreamAnswer(request, std::move(streamed.steps), played.hold);
    // The callback can run after this method has returned, so it holds copies of all it needs:
    // neither the operation, a reference to the caller's string, nor the assistant itself is
    // captured by reference.
    answer.clientLeft = [record = context_.record, operation, chatId, connection = request.connectionID]() {
        record({.kind = LocalServiceEntry::Kind::disconnect,
                .method = "POST",
                .path = assistantTurnPath,
                .operation = operation,
                .name = chatId,
                .connectionID = connection});
    };
    return answer;
}

} // namespace korvane::testing::localservice
