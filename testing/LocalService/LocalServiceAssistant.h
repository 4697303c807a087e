#pragma once

// The local service's assistant: turns streamed from the scripts of assistant/, the chats they
// make, and the attachments sent for them. Inside the service only.

#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/HTTPTestServer.h"
#include "testing/LocalService/LocalService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing::localservice {

struct MediaStore;
struct GraphQLCall;

// Turns are posted to the assistant base, the web base the service advertises.
constexpr const char* assistantTurnPath = "/api/assistant";
constexpr const char* assistantAttachmentsPath = "/api/v1/ai/assistant/attachments";

class Assistant {
public:
    struct Context {
        // Guards `media`; never held while the assistant records.
        std::mutex& mediaMutex;
        const MediaStore& media;
        const std::string& baseURL;
        // The seeded account's slug, as the web host's pages of its own name it.
        std::string slug;
        // Where the pictures of the scripts and the received attachments are kept.
        std::string folder;
        double pauseScale = 1.0;
        std::function<void(LocalServiceEntry)> record;
        // Whether the account's AI switch is on; a turn is refused while it is off. Called without
        // the assistant's lock held.
        std::function<bool()> aiEnabled{};
    };

    // Draws the pictures the scripted picture tools name.
    explicit Assistant(Context context);

    // POST /api/assistant; `authorized` tells whether the bearer is one the service gave out.
    // `operation` is set to the script the turn plays.
    ScriptedResponse turn(const RecordedRequest& request, bool authorized, std::string& operation);
    // POST /api/v1/ai/assistant/attachments.
    ScriptedResponse attachment(const RecordedRequest& request, bool authorized);
    // GET /media/assistant/pictures/<name> and /media/assistant/attachments/<id>; none for another
    // path.
    std::optional<ScriptedResponse> file(const std::vector<std::string>& segments) const;

    void playScript(std::optional<std::string> name);
    // Every later pause waits at a gate of its own, until `releasePauses` names all of them for
    // opening, or `releasePause` the next one (held pauses are let on in the order they were
    // streamed, one turn's after another's).
    void holdPauses();
    std::vector<std::string> releasePauses();
    std::string releasePause();
    std::vector<LocalServiceChat> chats() const;
    // A stored chat of one exchange, as if a turn had made it at `updatedAt`; its id.
    std::string seedChat(const std::string& title, std::int64_t updatedAt);
    // A stored chat of `messages` messages as a long-kept chat holds them, every part kind the
    // transcript shows among them; its pictures the library's photos in turn, three an exchange
    // (the photo the user's message refers to and two the reply's search found). Its id.
    std::string seedLongChat(const std::string& title, std::int64_t updatedAt, std::size_t messages);
    // The chats as the history lists them: the last changed first.
    std::vector<LocalServiceChat> chatsNewestFirst() const;
    // The chat renamed, in its place and with its time, or none when no chat has that id.
    std::optional<LocalServiceChat> renameChat(const std::string& id, const std::string& title);
    // Whether a chat had that id.
    bool deleteChat(const std::string& id);
    // The credits left: one less for every turn streamed.
    std::int64_t credits() const;
    // What outlives a restart of the service: the chats, the credits and the attachments taken.
    OrderedJSON kept() const;
    void restore(const OrderedJSON& kept);

    // The scripts of the folder, by the keyword that picks them.
    static std::vector<std::string> scriptNames();
    static const char* defaultScript;
    // The refusal's text while the account's AI switch is off.
    static const char* aiDisabledMessage;

private:
    struct Chat {
        std::string id;
        std::string title;
        OrderedJSON::Array messages;
        std::int64_t createdAt = 0;
        std::int64_t updatedAt = 0;
        std::string model;         // of the last turn
        std::string lastPath;      // the screen the last turn was sent from
        bool renamed = false;      // a title the user gave is never replaced by one made of the messages
        std::uint64_t changed = 0; // the assistant's count of changes at the chat's last one

        LocalServiceChat view() const;
    };
    struct Attachment {
        std::string filename;
        std::string mediaType;
        std::string storedPath;
    };

    Context context_;
    mutable std::mutex mutex_;
    std::optional<std::string> forcedScript_;
    std::string pauseGate_;
    int pauseHolds_ = 0;
    std::uint64_t pausesHeld_ = 0;     // the pauses streamed since the hold
    std::uint64_t pausesReleased_ = 0; // the first of them let on
    std::int64_t creditsRemaining_ = 250;
    std::int64_t nextPicture_ = 1;
    std::uint64_t changes_ = 0;
    std::vector<Chat> chats_;
    std::map<std::string, Attachment> attachments_;
};

// The answer to an operation on the assistant's chats, its choices or the photo cards of its
// turns (LocalServiceChats.cpp), or none when the operation is not one of them.
std::optional<ScriptedResponse> chatOperation(GraphQLCall& call, Assistant& assistant);

} // namespace korvane::testing::localservice
