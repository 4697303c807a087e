// The local service's assistant: the pictures its picture tools name, drawn when it starts and
// served with the attachments received; the pauses of its turns held and let on; the script forced
// on every turn; what it keeps across a restart. Its turns (LocalServiceAssistantTurns.cpp), the
// scripts they play (LocalServiceAssistantScripts.cpp), its stored chats
// (LocalServiceAssistantChats.cpp) and the attachments (LocalServiceAssistantAttachments.cpp) are
// answered in files of their own.

#include "testing/LocalService/LocalServiceAssistant.h"

#include "Imaging/Bitmap.h"
#include "Imaging/ImageSource.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceKeeping.h"
#include "testing/LocalService/LocalServiceStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace korvane::testing::localservice {

namespace fs = std::filesystem;

namespace {

// The name serves twice: as the file name under the folder's "pictures" directory, and as the last
// path segment that `file` matches a request against. Width and height are in pixels.
struct Picture {
    const char* name;
    int width;
    int height;
};
// The pictures the scripted picture tools name: what the tool "made" and what it started from.
constexpr std::array<Picture, 2> pictures{{{"generated.jpg", 768, 512}, {"source.jpg", 640, 480}}};

} // namespace

// Draws every picture of the table anew at each start and overwrites the file of that name, so a
// folder taken up again needs none of them kept. The body reads `context_`, since the parameter
// has been moved from. Throws when a picture cannot be encoded, and then no Assistant exists.
Assistant::Assistant(Context context)
    : context_(std::move(context)) {
    // An existing directory is no error here, which lets the service start again on a folder used
    // before.
    fs::create_directories(context_.folder + "/pictures");
    fs::create_directories(context_.folder + "/attachments");
    // Chooses the palette: 0 draws the evening, any other value the morning. The order of
    // `pictures` therefore matters, and an entry put in front would take the evening colours.
    int index = 0;
    for (const Picture& picture : pictures) {
        // A warm evening sky over a dark shore for what was made, a cool morning for its start.
        Bitmap bitmap{
            .width = picture.width, .height = picture.height, .layout = Bitmap::Layout::rgb, .pixels = {}};
        // Three bytes a pixel with no padding between rows, the layout the pixel offset below
        // counts on: 768 by 512 takes 1,179,648 bytes.
        bitmap.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // Runs from 1 at the top row to just above 0 at the bottom one, because y counts
                // downwards; in a picture 512 high the last row gives 1/512.
                const double up = 1.0 - static_cast<double>(y) / picture.height;
                const double across = static_cast<double>(x) / picture.width;
                // The shoreline swings between 0.63 and 0.73 of the height, in nearly one full
                // wave, as the sine's argument goes from 0 to almost 6 radians. At the left edge
                // of a picture 512 high it lies at 348.16, so row 349 is the first of the shore.
                const bool shore = y > picture.height * (0.68 + 0.05 * std::sin(across * 6.0));
                std::uint8_t* pixel = &bitmap.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
                const double r = index == 0 ? 0.95 - 0.4 * up : 0.55 + 0.2 * up;
                const double g = index == 0 ? 0.45 + 0.2 * up : 0.7 + 0.15 * up;
                const double b = index == 0 ? 0.3 + 0.5 * up : 0.85 + 0.1 * up;
                const double dim = shore ? 0.25 : 1.0;
                // Clamped before the conversion, since turning a double outside the byte's range
                // into an integer is undefined. The fraction is dropped: the evening's top row has
                // a red of 0.55, which gives 140.
                pixel[0] = static_cast<std::uint8_t>(std::clamp(r * dim, 0.0, 1.0) * 255);
                pixel[1] = static_cast<std::uint8_t>(std::clamp(g * dim, 0.0, 1.0) * 255);
                pixel[2] = static_cast<std::uint8_t>(std::clamp(b * dim, 0.0, 1.0) * 255);
            }
        }
        const auto jpeg = ImageSource::encoded(bitmap, ImageSource::Encoding::jpeg);
        if (!jpeg) {
            throw std::runtime_error("cannot draw the assistant's pictures");
        }
        writeText(context_.folder + "/pictures/" + picture.name, *jpeg);
        ++index;
    }
}

// Answers none when the path is not one of the assistant's, leaving it to the caller, and a 404
// when the directory is known but the name is not. The first segment is not checked here.
std::optional<ScriptedResponse> Assistant::file(const std::vector<std::string>& segments) const {
    // media assistant pictures|attachments <name>
    if (segments.size() != 4 || segments[1] != "assistant") {
        return std::nullopt;
    }
    if (segments[2] == "pictures") {
        // The requested name is compared with the table and the path is built from the table's own
        // entry, so other files in that directory are not served. No lock is needed for a constant
        // table.
        for (const Picture& picture : pictures) {
            if (segments[3] == picture.name) {
                return ScriptedResponse{
                    .headers = {{"Content-Type", "image/jpeg"}, {"Cache-Control", "max-age=86400"}},
                    .body = readText(context_.folder + "/pictures/" + picture.name)};
            }
        }
        return ScriptedResponse::text(404, "No such picture\n");
    }
    if (segments[2] == "attachments") {
        // Held until the bytes are read, because `found` points into the map that the mutex
        // guards.
        std::lock_guard lock(mutex_);
        const auto found = attachments_.find(segments[3]);
        if (found == attachments_.end()) {
            return ScriptedResponse::text(404, "No such attachment\n");
        }
        return ScriptedResponse{.headers = {{"Content-Type", found->second.mediaType}},
                                .body = readText(found->second.storedPath)};
    }
    return std::nullopt;
}

void Assistant::playScript(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    forcedScript_ = std::move(name);
}

// Each hold gets a number of its own, so its gate names differ from those of earlier holds:
// "assistant-pauses-1", then "assistant-pauses-2". Both counts restart with it.
void Assistant::holdPauses() {
    std::lock_guard lock(mutex_);
    pauseGate_ = "assistant-pauses-" + std::to_string(++pauseHolds_);
    pausesHeld_ = 0;
    pausesReleased_ = 0;
}

// Ends the hold and returns the names of the gates still closed; opening them is left to the
// caller. With three pauses held and one released, it returns the names ending in "-2" and "-3".
// The list is empty without a hold, or when `releasePause` has already let on as many as were
// held.
std::vector<std::string> Assistant::releasePauses() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> gates;
    if (pauseGate_.empty()) {
        return gates;
    }
    while (pausesReleased_ < pausesHeld_) {
        gates.push_back(pauseGate_ + "-" + std::to_string(++pausesReleased_));
    }
    // An empty prefix is what marks that no hold is in force, so it is cleared after the names are
    // built from it.
    pauseGate_.clear();
    return gates;
}

// Returns the name of the next gate for the caller to open, "assistant-pauses-1-1" at the first
// call of a first hold, or an empty string when nothing is held.
std::string Assistant::releasePause() {
    std::lock_guard lock(mutex_);
    // A pause not streamed yet is let on as soon as it is reached.
    return pauseGate_.empty() ? std::string() : pauseGate_ + "-" + std::to_string(++pausesReleased_);
}

std::int64_t Assistant::credits() const {
    std::lock_guard lock(mutex_);
    return creditsRemaining_;
}

// Taken under one lock, so chats, counters and attachments belong to the same moment. The keys
// must match those `restore` reads. Of an attachment only the record is kept, its bytes staying at
// `storedPath`; the forced script and the held pauses are left out and do not outlast the service.
OrderedJSON Assistant::kept() const {
    std::lock_guard lock(mutex_);
    OrderedJSON::Array chats;
    for (const Chat& chat : chats_) {
        chats.push_back(OrderedJSON::Object{{"id", chat.id},
                                            {"title", chat.title},
                                            {"messages", chat.messages},
                                            {"createdAt", chat.createdAt},
                                            {"updatedAt", chat.updatedAt},
                                            {"model", chat.model},
                                            {"lastPath", chat.lastPath},
                                            {"renamed", chat.renamed},
                                            {"changed", chat.changed}});
    }
    OrderedJSON::Object attachments;
    for (const auto& [id, attachment] : attachments_) {
        attachments.setValue(id, OrderedJSON::Object{{"filename", attachment.filename},
                                                     {"mediaType", attachment.mediaType},
                                                     {"storedPath", attachment.storedPath}});
    }
    return OrderedJSON::Object{{"chats", std::move(chats)},
                               {"credits", creditsRemaining_},
                               {"nextPicture", nextPicture_},
                               {"changes", changes_},
                               {"attachments", std::move(attachments)}};
}

// Replaces the chats and attachments held so far, even when `kept` lacks them, while a missing
// counter keeps its present value.
void Assistant::restore(const OrderedJSON& kept) {
    std::lock_guard lock(mutex_);
    chats_.clear();
    if (const OrderedJSON* chats = kept.member("chats"); chats && chats->arrayValue()) {
        for (const OrderedJSON& chat : *chats->arrayValue()) {
            // A chat whose messages are missing or not an array is still restored, with an empty
            // conversation.
            const OrderedJSON* messages = chat.member("messages");
            chats_.push_back({.id = keptString(chat, "id"),
                              .title = keptString(chat, "title"),
                              .messages = messages && messages->arrayValue() ? *messages->arrayValue()
                                                                             : OrderedJSON::Array{},
                              .createdAt = keptWhole(chat, "createdAt", 0),
                              .updatedAt = keptWhole(chat, "updatedAt", 0),
                              .model = keptString(chat, "model"),
                              .lastPath = keptString(chat, "lastPath"),
                              .renamed = keptFlag(chat, "renamed"),
                              .changed = static_cast<std::uint64_t>(keptWhole(chat, "changed", 0))});
        }
    }
    creditsRemaining_ = keptWhole(kept, "credits", creditsRemaining_);
    nextPicture_ = keptWhole(kept, "nextPicture", nextPicture_);
    // Kept as a signed whole number, hence the casts both ways around the unsigned counter.
    changes_ = static_cast<std::uint64_t>(keptWhole(kept, "changes", static_cast<std::int64_t>(changes_)));
    attachments_.clear();
    if (const OrderedJSON* attachments = kept.member("attachments");
        attachments && attachments->objectValue()) {
        for (const auto& attachment : attachments->objectValue()->entries) {
            // The key is the id that `file` looks up, so an attachment's address still works after
            // a restart as long as its file remains at the stored path.
            attachments_[attachment.key] = {keptString(attachment.value, "filename"),
                                            keptString(attachment.value, "mediaType"),
                                            keptString(attachment.value, "storedPath")};
        }
    }
}

} // namespace korvane::testing::localservice
