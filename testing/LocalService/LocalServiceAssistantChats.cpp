// The chats the assistant's turns stored: as the history lists them, seeded for a test (one
// exchange, or a long-kept chat with every part kind the transcript shows), renamed and deleted.

#include "testing/LocalService/LocalServiceAssistant.h"
#include "testing/LocalService/LocalServiceAssistantStream.h"
#include "testing/LocalService/LocalServiceStore.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace korvane::testing::localservice {

namespace {

// Words of a photographer's notes, markdown here and there, as many as asked; a line feed now and
// then. The same seed gives the same words.
std::string noteWords(std::size_t seed, int count) {
    static constexpr std::array<const char*, 14> vocabulary{"the",
                                                            "coast",
                                                            "light",
                                                            "at",
                                                            "dusk",
                                                            "**dunes**",
                                                            "and",
                                                            "a",
                                                            "quiet",
                                                            "harbour",
                                                            "[map](https://maps.korvane.test/m)",
                                                            "with",
                                                            "`salt`",
                                                            "wind"};
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) {
            out += i % 17 == 0 ? "\n" : " ";
        }
        // Steps of 5 through 14 words meet each word once before any repeats, as 5 and 14 share no
        // factor. Seed 0 takes the indices 0, 5, 10, 1, 6; seeds 14 apart give the same text. The
        // line feeds come before the words at 17, 34 and so on, so 50 words make three lines.
        out += vocabulary[(seed + std::size_t(i) * 5) % vocabulary.size()];
    }
    return out;
}

// Puts the type first and then the fields in the order given; an empty list makes a part of the
// type alone, as for "step-start".
OrderedJSON seededPart(const char* type, std::initializer_list<std::pair<std::string, OrderedJSON>> fields) {
    OrderedJSON::Object out{{"type", type}};
    for (const auto& [key, value] : fields) {
        out.setValue(key, value);
    }
    return out;
}

} // namespace

// A copy with the messages written out as JSON text, so it stays usable after the lock is
// released. The callers here hold mutex_ while it is made. The renamed flag and the change count
// stay inside.
LocalServiceChat Assistant::Chat::view() const {
    return {.id = id,
            .title = title,
            .messages = OrderedJSON::text(messages, 0),
            .createdAt = createdAt,
            .updatedAt = updatedAt,
            .model = model,
            .lastPath = lastPath};
}

// In stored order, which renaming does not alter; chatsNewestFirst gives the order of the history.
std::vector<LocalServiceChat> Assistant::chats() const {
    std::lock_guard lock(mutex_);
    std::vector<LocalServiceChat> out;
    for (const Chat& chat : chats_) {
        out.push_back(chat.view());
    }
    return out;
}

// Sorts pointers, so chats_ itself keeps its order. The pointers hold because mutex_ is kept until
// the views are made.
std::vector<LocalServiceChat> Assistant::chatsNewestFirst() const {
    std::lock_guard lock(mutex_);
    std::vector<const Chat*> order;
    for (const Chat& chat : chats_) {
        order.push_back(&chat);
    }
    // Changes within one second keep their order: within a second the count of changes decides.
    std::sort(order.begin(), order.end(), [](const Chat* a, const Chat* b) {
        // Chats at (time 100, change 3), (100, 5) and (99, 9) come out as 5, 3, 9: the time
        // decides first, the count only between equal times.
        return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->changed > b->changed;
    });
    std::vector<LocalServiceChat> out;
    for (const Chat* chat : order) {
        out.push_back(chat->view());
    }
    return out;
}

// The title doubles as the text of the user's message, and a fixed reply follows. Both times are
// `updatedAt`; model and last path stay empty. Equal titles make separate chats, each with a
// random id.
std::string Assistant::seedChat(const std::string& title, std::int64_t updatedAt) {
    auto message = [](const char* role, const std::string& text) {
        return OrderedJSON(OrderedJSON::Object{
            {"id", "msg-" + randomToken(12)},
            {"role", role},
            {"parts", OrderedJSON::Array{OrderedJSON::Object{{"type", "text"}, {"text", text}}}}});
    };
    std::lock_guard lock(mutex_);
    Chat chat{
        .id = "chat-" + randomToken(12), .title = title, .createdAt = updatedAt, .updatedAt = updatedAt};
    chat.messages.push_back(message("user", title));
    chat.messages.push_back(message("assistant", "This chat was stored with the local service."));
    // Counted under the lock, so of two chats seeded with the same time the later one is listed
    // first.
    chat.changed = ++changes_;
    chats_.push_back(std::move(chat));
    return chats_.back().id;
}

// Builds the messages without holding mutex_, then stores them in one go. Even positions are the
// user's and odd ones the assistant's, so a count of 5 gives three questions and two replies.
// Throws std::logic_error when the library has no photos, whatever the count.
std::string Assistant::seedLongChat(const std::string& title, std::int64_t updatedAt, std::size_t count) {
    std::vector<OrderedJSON::Object> photos;
    {
        // The photos are copied out as JSON in this short scope, so the media lock and mutex_ are
        // never held together here.
        std::lock_guard lock(context_.mediaMutex);
        for (const StoredPhoto& photo : context_.media.photos) {
            photos.push_back(photoEntity(photo, context_.baseURL));
        }
    }
    // nextPhoto takes a remainder by the number of photos, so an empty list must not get past this
    // point.
    if (photos.empty()) {
        throw std::logic_error("a long chat's pictures are the library's photos: the library holds none");
    }
    std::size_t next = 0;
    // Wraps round the library: with 4 photos the first exchange uses 0, 1, 2 and the second 3, 0,
    // 1.
    const auto nextPhoto = [&] { return photos[next++ % photos.size()]; };

    OrderedJSON::Array messages;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Messages lie one second apart and end one second before `updatedAt`, written in
        // milliseconds. With updatedAt 1000 and count 4 they get 996000, 997000, 998000 and
        // 999000. The casts keep the arithmetic signed.
        const std::int64_t createdAt = (updatedAt - std::int64_t(count) + std::int64_t(i)) * 1000;
        if (i % 2 == 0) {
            const OrderedJSON::Object photo = nextPhoto();
            // The id and name are dereferenced unchecked, so photoEntity has to supply both; the
            // thumbnail may be absent.
            OrderedJSON::Object ref{
                {"kind", "photo"}, {"id", *photo.value("id")}, {"label", *photo.value("name")}};
            if (const OrderedJSON* thumbnail = photo.value("thumbnail")) {
                ref.setValue("thumbnail", *thumbnail);
            }
            OrderedJSON::Array parts;
            // Every other message of the user also brought a picture of its own.
            if (i % 4 == 0) {
                parts.push_back(
                    seededPart("file", {{"mediaType", "image/jpeg"},
                                        {"url", context_.baseURL + "/media/assistant/attachments/a" + n},
                                        {"filename", "beach-" + n + ".jpg"}}));
            }
            parts.push_back(seededPart("data-contextRef", {{"data", ref}}));
            parts.push_back(seededPart("text", {{"text", noteWords(i, 50)}}));
            messages.push_back(
                OrderedJSON::Object{{"id", "u" + n},
                                    {"role", "user"},
                                    {"parts", std::move(parts)},
                                    {"metadata", OrderedJSON::Object{{"createdAt", createdAt}}}});
            continue;
        }
        // Braces are evaluated left to right, so the two pictures follow the user's one in library
        // order.
        OrderedJSON::Array found{nextPhoto(), nextPhoto()};
        OrderedJSON::Array parts;
        parts.push_back(seededPart("step-start", {}));
        // The offsets 3, 5 and 11 start the reasoning, the article and the reply at different
        // words of the vocabulary.
        parts.push_back(seededPart("reasoning", {{"text", noteWords(i + 3, 60)}}));
        // The letters c, s and d before the message number keep the three calls' ids apart:
        // message 1 has c1, s1 and d1.
        parts.push_back(
            seededPart("tool-searchImages",
                       {{"toolCallId", "c" + n},
                        {"state", "output-available"},
                        {"input", OrderedJSON::Object{{"query", "coast"}}},
                        {"output", OrderedJSON::Object{{"success", true}, {"entities", std::move(found)}}}}));
        parts.push_back(seededPart(
            "tool-saveAlbumArticle",
            {{"toolCallId", "s" + n},
             {"state", "output-available"},
             {"input", OrderedJSON::Object{{"title", "Sea days"}, {"content", noteWords(i + 5, 30)}}},
             {"output", OrderedJSON::Object{{"success", true},
                                            {"albumId", 3},
                                            {"albumName", "Coast"},
                                            {"articleId", 8},
                                            {"revision", 2},
                                            {"created", false}}}}));
        // The failed call of the reply: it carries errorText in place of an output, and names its
        // tool in a field of its own rather than in the type.
        parts.push_back(seededPart("dynamic-tool", {{"toolName", "mcp__maps__route"},
                                                    {"toolCallId", "d" + n},
                                                    {"state", "output-error"},
                                                    {"input", OrderedJSON::Object{{"to", "Bayonne"}}},
                                                    {"errorText", "No route"}}));
        parts.push_back(seededPart(
            "data-plan",
            {{"id", "p" + n}, {"data", OrderedJSON::Object{{"steps", OrderedJSON::Array{"look", "pick"}}}}}));
        parts.push_back(
            seededPart("source-url", {{"sourceId", "s1"}, {"url", "https://guides.korvane.test/coast"}}));
        parts.push_back(seededPart("text", {{"text", noteWords(i + 11, 100)}}));
        messages.push_back(OrderedJSON::Object{{"id", "a" + n},
                                               {"role", "assistant"},
                                               {"metadata", OrderedJSON::Object{{"chatId", "chat-long"},
                                                                                {"model", "korvane-large"},
                                                                                {"creditsRemaining", 120.0},
                                                                                {"createdAt", createdAt},
                                                                                {"mode", "edit"}}},
                                               {"parts", std::move(parts)}});
    }
    // Taken only now, as everything above works on local data.
    std::lock_guard lock(mutex_);
    Chat chat{.id = "chat-" + randomToken(12),
              .title = title,
              .messages = std::move(messages),
              .createdAt = updatedAt,
              .updatedAt = updatedAt};
    chat.changed = ++changes_;
    chats_.push_back(std::move(chat));
    return chats_.back().id;
}

std::optional<LocalServiceChat> Assistant::renameChat(const std::string& id, const std::string& title) {
    std::lock_guard lock(mutex_);
    const auto chat = std::find_if(chats_.begin(), chats_.end(), [&](const Chat& c) { return c.id == id; });
    if (chat == chats_.end()) {
        return std::nullopt;
    }
    // A new title is no new activity: the chat keeps its place in the history, and its time, which
    // the history's days are told by. Once the time moved, a chat renamed went to "Today" as soon
    // as the list was read again.
    chat->title = title;
    // The count of changes is left alone too, so the order among chats of the same second also
    // holds.
    chat->renamed = true;
    return chat->view();
}

// Chats after the erased one move up and keep their order. Attachments are not touched, and a
// second call with the same id returns false.
bool Assistant::deleteChat(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto chat = std::find_if(chats_.begin(), chats_.end(), [&](const Chat& c) { return c.id == id; });
    if (chat == chats_.end()) {
        return false;
    }
    chats_.erase(chat);
    return true;
}

} // namespace korvane::testing::localservice
