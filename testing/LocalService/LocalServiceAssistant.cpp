#include "testing/LocalService/LocalServiceAssistant.h"

#include "Imaging/Bitmap.h"
#include "Imaging/ImageSource.h"
#include "KorvaneCore/assistant/AssistantChatTitle.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/upload/UploadUtilities.h"
#include "Text/ASCIICase.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceKeeping.h"
#include "testing/LocalService/LocalServiceStore.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

namespace korvane::testing::localservice {

namespace fs = std::filesystem;

const char* Assistant::defaultScript = "links";
const char* Assistant::aiDisabledMessage = "AI features are turned off.";

namespace {

// The scripts live beside the service's sources, so that a person trying the application can
// change a turn without building anything.
constexpr const char* scriptFolder = KORVANE_ASSISTANT_SCRIPTS;
constexpr std::size_t stepLimit = 16 * 1024;

struct Picture {
    const char* name;
    int width;
    int height;
};
// The pictures the scripted picture tools name: what the tool "made" and what it started from.
constexpr std::array<Picture, 2> pictures{{{"generated.jpg", 768, 512}, {"source.jpg", 640, 480}}};

ScriptedResponse jsonError(int status, const std::string& message, const char* reason) {
    OrderedJSON::Object body{{"error", message}};
    if (reason) {
        body.setValue("reason", std::string(reason));
    }
    return ScriptedResponse::json(status, OrderedJSON::text(body, 0));
}

// The text of a JSON string without its quotes, for a value put inside a script's strings.
std::string escaped(std::string_view text) {
    std::string out;
    OrderedJSON::writeString(text, out);
    return out.substr(1, out.size() - 2);
}

std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find("{{", at);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) {
            break;
        }
        const auto found = values.find(text.substr(open + 2, close - open - 2));
        out.append(text, at, open - at);
        if (found == values.end()) {
            out.append(text, open, close + 2 - open); // left for a later pass ({{n}} of a fill)
        } else {
            out += found->second;
        }
        at = close + 2;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// ---- the request ----

struct TurnRequest {
    std::string model;
    std::string path;
    std::optional<std::string> chatId;
    std::optional<std::string> mode;
    OrderedJSON userMessage;
    std::string userText;
};

bool isInteger(const OrderedJSON& value) {
    const auto number = value.numberValue();
    return number && std::isfinite(*number) && std::floor(*number) == *number && std::fabs(*number) < 9.3e18;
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
    const OrderedJSON::Object* object = parsed.objectValue();
    if (!object) {
        return std::string("The turn request is not a JSON object.");
    }
    for (const auto& entry : object->entries) {
        if (entry.value.isNull()) {
            return "The turn request's \"" + entry.key + "\" is null: a key without a value is left out.";
        }
    }
    const auto text = [&](std::string_view key, bool required) -> std::optional<std::string> {
        const OrderedJSON* value = object->value(key);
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
    TurnRequest request;
    request.model = object->stringOrEmpty("model");
    request.path = object->stringOrEmpty("path");
    request.chatId = object->string("chatId");
    if (request.chatId && request.chatId->empty()) {
        return std::string("The turn request's \"chatId\" is empty: a new chat sends none.");
    }
    request.mode = object->string("mode");
    if (request.mode && *request.mode != "plan" && *request.mode != "edit") {
        return "The turn request's \"mode\" is \"" + *request.mode + "\", not \"plan\" or \"edit\".";
    }
    if (auto effort = object->string("effort");
        effort && *effort != "low" && *effort != "medium" && *effort != "high") {
        return "The turn request's \"effort\" is \"" + *effort + "\", not \"low\", \"medium\" or \"high\".";
    }
    const auto list = [&](std::string_view key, bool (*fits)(const OrderedJSON&),
                          const char* what) -> std::optional<std::string> {
        const OrderedJSON* value = object->value(key);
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
    if (const OrderedJSON* location = object->value("location")) {
        const auto number = [&](std::string_view key) {
            const OrderedJSON* value = location->member(key);
            return value ? value->numberValue() : std::nullopt;
        };
        const auto latitude = number("latitude");
        const auto longitude = number("longitude");
        if (!location->objectValue() || !latitude || !longitude || std::fabs(*latitude) > 90 ||
            std::fabs(*longitude) > 180) {
            return std::string("The turn request's \"location\" needs a \"latitude\" within ±90 and a "
                               "\"longitude\" within ±180.");
        }
        if (location->member("accuracyMeters") && !(number("accuracyMeters").value_or(-1) >= 0)) {
            return std::string("The turn request's \"location\" has an \"accuracyMeters\" that is not a "
                               "number of metres.");
        }
    }
    const OrderedJSON* messages = object->value("messages");
    if (!messages) {
        return std::string("The turn request has no \"messages\".");
    }
    const OrderedJSON::Array* list_ = messages->arrayValue();
    if (!list_ || list_->empty()) {
        return std::string("The turn request's \"messages\" is not a list holding the new user message.");
    }
    for (const OrderedJSON& message : *list_) {
        const OrderedJSON::Object* fields = message.objectValue();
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
        if (!items || !std::all_of(items->begin(), items->end(), [](const OrderedJSON& part) {
                const OrderedJSON* type = part.member("type");
                return type && type->stringValue();
            })) {
            return std::string(
                "A message of the turn request needs \"parts\", a list of objects with a string "
                "\"type\".");
        }
    }
    request.userMessage = list_->back();
    if (request.userMessage.objectValue()->stringOrEmpty("role") != "user") {
        return std::string("The last message of the turn request is not the user's.");
    }
    for (const OrderedJSON& part : *request.userMessage.member("parts")->arrayValue()) {
        if (part.objectValue()->stringOrEmpty("type") == "text") {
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
    return named() ? word : Assistant::defaultScript;
}

// The chat's title as the service names it: the first user text that leaves words once its white
// space is collapsed, cut short with "…"; empty while the user has written nothing.
std::string titleOf(const OrderedJSON::Array& messages) {
    const auto decoded = AssistantUIMessage::decodeList(OrderedJSON::text(messages, 0));
    return AssistantChatTitle::fromMessages(decoded).value_or("");
}

// ---- the scripts ----

// A script is read line by line: "# …" is a comment; "pause <ms>" waits before the next event;
// "[DONE]" is the end marker; "hold" keeps the body open after the last event until the client
// leaves; "refuse <status> <body>" answers with that status and JSON body instead of a stream;
// "fill <bytes> <chunk>" repeats the chunk until that many bytes of events, {{n}} counting from 1;
// any other line is one chunk, its {{placeholders}} filled in from the turn.
struct Script {
    struct Event {
        std::chrono::milliseconds pause{0};
        std::string data;
        std::uint64_t fillBytes = 0;
    };
    std::vector<Event> events;
    bool hold = false;
    std::optional<int> refusal;
    std::string refusalBody;
};

Script readScript(const std::string& name, const std::map<std::string, std::string>& values) {
    const std::string path = std::string(scriptFolder) + "/" + name + ".sse";
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("no assistant script at " + path);
    }
    Script script;
    std::chrono::milliseconds pause{0};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto fault = [&](const std::string& what) {
            return std::runtime_error(path + ":" + std::to_string(number) + ": " + what);
        };
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (line.empty() || line.starts_with("#")) {
            continue;
        }
        std::istringstream words(line);
        std::string directive;
        words >> directive;
        if (directive == "pause") {
            long ms = -1;
            words >> ms;
            if (ms < 0) {
                throw fault("a pause needs its milliseconds");
            }
            pause += std::chrono::milliseconds(ms);
        } else if (directive == "hold") {
            script.hold = true;
        } else if (directive == "refuse") {
            int status = 0;
            words >> status;
            std::getline(words >> std::ws, script.refusalBody);
            if (status < 400 || status > 599) {
                throw fault("a refusal needs its status");
            }
            script.refusal = status;
        } else if (directive == "[DONE]") {
            script.events.push_back({pause, "[DONE]", 0});
            pause = {};
        } else {
            std::uint64_t fill = 0;
            std::string chunk = line;
            if (directive == "fill") {
                words >> fill;
                std::getline(words >> std::ws, chunk);
                if (fill == 0) {
                    throw fault("a fill needs its size in bytes");
                }
            }
            chunk = replaced(chunk, values);
            try {
                const OrderedJSON parsed =
                    OrderedJSON::parse(std::string_view(replaced(chunk, {{"n", "1"}})));
                if (!parsed.member("type") || !parsed.member("type")->stringValue()) {
                    throw fault("a chunk needs a string \"type\"");
                }
            } catch (const OrderedJSON::ParseError& error) {
                throw fault("not a JSON chunk: " + error.reason);
            }
            script.events.push_back({pause, chunk, fill});
            pause = {};
        }
    }
    return script;
}

// The assistant's message as the chat stores it, made of the chunks as they are streamed.
class MessageFold {
public:
    void apply(const OrderedJSON& chunk) {
        const OrderedJSON::Object& fields = *chunk.objectValue();
        const std::string type = fields.stringOrEmpty("type");
        if (type == "start" || type == "finish" || type == "message-metadata") {
            if (auto id = fields.string("messageId"); id && type == "start") {
                id_ = *id;
            }
            if (const OrderedJSON* metadata = fields.value("messageMetadata");
                metadata && metadata->objectValue()) {
                for (const auto& entry : metadata->objectValue()->entries) {
                    metadata_.setValue(entry.key, entry.value);
                }
            }
        } else if (type == "start-step") {
            parts_.push_back(OrderedJSON::Object{{"type", "step-start"}});
        } else if (type == "text-start" || type == "reasoning-start") {
            const std::string kind = type.substr(0, type.find('-'));
            open_[kind + ":" + fields.stringOrEmpty("id")] = parts_.size();
            parts_.push_back(OrderedJSON::Object{{"type", kind}, {"text", ""}});
        } else if (type == "text-delta" || type == "reasoning-delta") {
            grow(type.substr(0, type.find('-')), fields.stringOrEmpty("id"), fields.stringOrEmpty("delta"));
        } else if (type == "text-end" || type == "reasoning-end") {
            open_.erase(type.substr(0, type.find('-')) + ":" + fields.stringOrEmpty("id"));
        } else if (type == "tool-input-start" || type == "tool-input-available") {
            const std::string call = fields.stringOrEmpty("toolCallId");
            if (!tools_.contains(call)) {
                tools_[call] = parts_.size();
                parts_.push_back(OrderedJSON::Object{{"type", "tool-" + fields.stringOrEmpty("toolName")},
                                                     {"toolCallId", call},
                                                     {"state", ""}});
            }
            OrderedJSON::Object& part = *parts_[tools_[call]].objectValue();
            part.setValue("state", type == "tool-input-start" ? "input-streaming" : "input-available");
            if (const OrderedJSON* input = fields.value("input"); input && type == "tool-input-available") {
                part.setValue("input", *input);
            }
        } else if (type == "tool-output-available" || type == "tool-output-error") {
            const auto found = tools_.find(fields.stringOrEmpty("toolCallId"));
            if (found == tools_.end()) {
                return;
            }
            OrderedJSON::Object& part = *parts_[found->second].objectValue();
            if (type == "tool-output-available") {
                part.setValue("state", "output-available");
                part.setValue("output", fields.value("output") ? *fields.value("output") : OrderedJSON());
            } else {
                part.setValue("state", "output-error");
                part.setValue("errorText", fields.stringOrEmpty("errorText"));
            }
        } else if (type == "file") {
            parts_.push_back(OrderedJSON::Object{{"type", "file"},
                                                 {"mediaType", fields.stringOrEmpty("mediaType")},
                                                 {"url", fields.stringOrEmpty("url")}});
        }
    }

    void grow(const std::string& kind, const std::string& id, std::string_view delta) {
        const auto found = open_.find(kind + ":" + id);
        if (found != open_.end()) {
            texts_[found->second] += delta;
        }
    }

    OrderedJSON message() const {
        OrderedJSON::Array parts = parts_;
        for (const auto& [index, text] : texts_) {
            parts[index].objectValue()->setValue("text", text);
        }
        OrderedJSON::Object out{{"id", id_}, {"role", "assistant"}, {"parts", std::move(parts)}};
        if (!metadata_.empty()) {
            out.setValue("metadata", metadata_);
        }
        return out;
    }

private:
    std::string id_;
    OrderedJSON::Array parts_;
    OrderedJSON::Object metadata_;
    std::map<std::string, std::size_t> open_; // "text:<id>", "reasoning:<id>"
    // The texts of the text and reasoning parts, by part, grown apart from the parts: a large turn
    // has hundreds of thousands of deltas.
    std::map<std::size_t, std::string> texts_;
    std::map<std::string, std::size_t> tools_;
};

// The events of a script as the body of a stream, cut into steps at its pauses (and at a size, so
// that a large turn is not one write); the assistant's message folded from them on the way.
struct Streamed {
    std::vector<StreamStep> steps;
    OrderedJSON message;
};

// Each pause waits for a gate of its own, named by `gate`, so that a held turn can be let on one
// pause at a time.
Streamed streamOf(const Script& script, double pauseScale, const std::function<std::string()>& gate) {
    Streamed out;
    MessageFold fold;
    std::string pending;
    const auto flush = [&]() {
        if (!pending.empty()) {
            out.steps.push_back({std::move(pending), {}, {}});
        }
        pending.clear();
    };
    for (const Script::Event& event : script.events) {
        if (event.pause.count() > 0) {
            flush();
            const auto scaled =
                std::chrono::milliseconds(static_cast<long>(std::lround(event.pause.count() * pauseScale)));
            out.steps.push_back({{}, gate(), scaled});
        }
        if (event.fillBytes == 0) {
            pending += "data: " + event.data + "\n\n";
            if (event.data != "[DONE]") {
                fold.apply(OrderedJSON::parse(std::string_view(event.data)));
            }
        } else {
            // The delta is read once, with a mark where the number goes.
            const OrderedJSON marked =
                OrderedJSON::parse(std::string_view(replaced(event.data, {{"n", "\\u0001"}})));
            const std::string type = marked.objectValue()->stringOrEmpty("type");
            const std::string kind = type.substr(0, type.find('-'));
            const std::string id = marked.objectValue()->stringOrEmpty("id");
            const std::string delta = marked.objectValue()->stringOrEmpty("delta");
            const bool grows = type == "text-delta" || type == "reasoning-delta";
            const std::size_t mark = event.data.find("{{n}}");
            const std::size_t deltaMark = delta.find('\x01');
            std::uint64_t written = 0;
            for (std::uint64_t n = 1; written < event.fillBytes; ++n) {
                const std::string number = std::to_string(n);
                std::string line = "data: ";
                if (mark == std::string::npos) {
                    line += event.data;
                } else {
                    line.append(event.data, 0, mark).append(number).append(event.data, mark + 5);
                }
                line += "\n\n";
                written += line.size();
                pending += line;
                if (pending.size() >= stepLimit) {
                    flush();
                }
                if (grows) {
                    fold.grow(kind, id,
                              deltaMark == std::string::npos
                                  ? delta
                                  : delta.substr(0, deltaMark) + number + delta.substr(deltaMark + 1));
                }
            }
        }
        if (pending.size() >= stepLimit) {
            flush();
        }
    }
    flush();
    out.message = fold.message();
    return out;
}

// One photo of the library as the assistant's photo entity, its pictures the service's own
// thumbnail and full-size rendition.
OrderedJSON::Object photoEntity(const StoredPhoto& photo, const std::string& baseURL) {
    const auto image = [&](const char* kind) {
        OrderedJSON::Object out{{"url", photoURL(baseURL, photo.imageId, kind)}};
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

// What the library search tool answers: the photos the service holds as the assistant's photo
// entities.
std::string photoEntities(const MediaStore& media, const std::string& baseURL) {
    OrderedJSON::Array entities;
    for (const StoredPhoto& photo : media.photos) {
        entities.push_back(photoEntity(photo, baseURL));
    }
    return OrderedJSON::text(OrderedJSON::Object{{"success", true}, {"entities", std::move(entities)}}, 0);
}

// The words after the search: the photos themselves show above them, so the text names only the
// first, linked to its page on the web host as the service writes a photo of the user's own.
std::string photosText(const MediaStore& media, const std::string& baseURL, const std::string& slug) {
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

// ---- attachments ----

struct FilePart {
    std::string filename;
    std::string mediaType;
    std::string bytes;
};

std::string headerParameter(std::string_view header, std::string_view name) {
    const std::string lower = Text::asciiLowercased(header);
    const std::string key = std::string(name) + "=";
    for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        if (at > 0 && lower[at - 1] != ';' && lower[at - 1] != ' ') {
            continue;
        }
        std::size_t start = at + key.size();
        if (start < header.size() && header[start] == '"') {
            const std::size_t end = header.find('"', start + 1);
            return std::string(
                header.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
        }
        const std::size_t end = header.find(';', start);
        return std::string(header.substr(start, end == std::string_view::npos ? end : end - start));
    }
    return {};
}

// The part named "file" of a multipart/form-data body, or why there is none.
std::variant<FilePart, std::string> filePart(const RecordedRequest& request) {
    const std::string contentType = request.header("Content-Type").value_or("");
    if (!Text::asciiLowercased(contentType).starts_with("multipart/form-data")) {
        return std::string("The attachment is sent as multipart/form-data.");
    }
    const std::string boundary = headerParameter(contentType, "boundary");
    if (boundary.empty()) {
        return std::string("The multipart body names no boundary.");
    }
    const std::string delimiter = "--" + boundary;
    const std::string& body = request.body;
    std::size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        std::size_t start = at + delimiter.size();
        if (body.compare(start, 2, "--") == 0) {
            break;
        }
        if (body.compare(start, 2, "\r\n") != 0) {
            break;
        }
        start += 2;
        const std::size_t headsEnd = body.find("\r\n\r\n", start);
        if (headsEnd == std::string::npos) {
            break;
        }
        const std::size_t next = body.find("\r\n" + delimiter, headsEnd + 4);
        if (next == std::string::npos) {
            break;
        }
        std::string disposition;
        std::string type;
        std::istringstream heads(body.substr(start, headsEnd - start));
        for (std::string line; std::getline(heads, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            const std::string name = Text::asciiLowercased(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (name == "content-disposition") {
                disposition = value;
            } else if (name == "content-type") {
                type = value;
            }
        }
        if (headerParameter(disposition, "name") == "file") {
            std::string mediaType = Text::asciiLowercased(type.substr(0, type.find(';')));
            while (!mediaType.empty() && mediaType.back() == ' ') {
                mediaType.pop_back();
            }
            return FilePart{headerParameter(disposition, "filename"), mediaType,
                            body.substr(headsEnd + 4, next - headsEnd - 4)};
        }
        at = next + 2;
    }
    return std::string("The upload holds no part named \"file\".");
}

std::optional<std::uint64_t> attachmentLimit(const std::string& mediaType) {
    if (mediaType == "application/pdf") {
        return 20971520;
    }
    if (mediaType == "image/jpeg" || mediaType == "image/png" || mediaType == "image/webp" ||
        mediaType == "image/gif") {
        return 10485760;
    }
    return std::nullopt;
}

} // namespace

Assistant::Assistant(Context context)
    : context_(std::move(context)) {
    fs::create_directories(context_.folder + "/pictures");
    fs::create_directories(context_.folder + "/attachments");
    int index = 0;
    for (const Picture& picture : pictures) {
        // A warm evening sky over a dark shore for what was made, a cool morning for its start.
        Bitmap bitmap{
            .width = picture.width, .height = picture.height, .layout = Bitmap::Layout::rgb, .pixels = {}};
        bitmap.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const double up = 1.0 - static_cast<double>(y) / picture.height;
                const double across = static_cast<double>(x) / picture.width;
                const bool shore = y > picture.height * (0.68 + 0.05 * std::sin(across * 6.0));
                std::uint8_t* pixel = &bitmap.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
                const double r = index == 0 ? 0.95 - 0.4 * up : 0.55 + 0.2 * up;
                const double g = index == 0 ? 0.45 + 0.2 * up : 0.7 + 0.15 * up;
                const double b = index == 0 ? 0.3 + 0.5 * up : 0.85 + 0.1 * up;
                const double dim = shore ? 0.25 : 1.0;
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

std::vector<std::string> Assistant::scriptNames() {
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(scriptFolder, error)) {
        if (entry.path().extension() == ".sse") {
            out.push_back(entry.path().stem().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

ScriptedResponse Assistant::turn(const RecordedRequest& request, bool authorized, std::string& operation) {
    if (request.method != "POST") {
        return ScriptedResponse::text(405, "A turn is posted.\n");
    }
    if (!authorized) {
        return jsonError(401, "Sign in again: the bearer token is missing or not one this service gave out.",
                         "unauthorized");
    }
    if (request.header("Accept").value_or("").find("text/event-stream") == std::string::npos) {
        return ScriptedResponse::text(406, "A turn is answered as server-sent events: send "
                                           "\"Accept: text/event-stream\".\n");
    }
    // Asked before the assistant's own lock is taken: the switch lives under the service's.
    if (context_.aiEnabled && !context_.aiEnabled()) {
        return jsonError(403, aiDisabledMessage, "invalid_request");
    }
    auto read = readTurnRequest(request.body);
    if (auto* error = std::get_if<std::string>(&read)) {
        return jsonError(400, *error, "invalid_request");
    }
    TurnRequest& turn = std::get<TurnRequest>(read);

    std::string photos;
    std::string found;
    {
        std::lock_guard lock(context_.mediaMutex);
        photos = photosText(context_.media, context_.baseURL, context_.slug);
        found = photoEntities(context_.media, context_.baseURL);
    }
    std::unique_lock lock(mutex_);
    auto chat = chats_.end();
    if (turn.chatId) {
        chat =
            std::find_if(chats_.begin(), chats_.end(), [&](const Chat& c) { return c.id == *turn.chatId; });
        if (chat == chats_.end()) {
            return jsonError(404, "No chat has the id \"" + *turn.chatId + "\".", nullptr);
        }
    }
    const std::string script = forcedScript_ ? *forcedScript_ : scriptFor(turn.userText, scriptNames());
    operation = "assistant " + script;
    const std::string chatId = chat != chats_.end() ? chat->id : "chat-" + randomToken(12);
    const std::int64_t pictureId = 700000 + nextPicture_;
    const std::string pictures = context_.baseURL + mediaBase + "assistant/pictures/";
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
    const Script played = readScript(script, values);
    if (played.refusal) {
        return ScriptedResponse::json(*played.refusal, played.refusalBody);
    }

    Streamed streamed = streamOf(played, context_.pauseScale, [this] {
        return pauseGate_.empty() ? std::string() : pauseGate_ + "-" + std::to_string(++pausesHeld_);
    });
    creditsRemaining_ = std::max<std::int64_t>(0, creditsRemaining_ - 1);
    ++nextPicture_;
    if (chat == chats_.end()) {
        chats_.push_back({.id = chatId, .createdAt = now()});
        chat = chats_.end() - 1;
    }
    chat->messages.push_back(turn.userMessage);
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
    lock.unlock();

    ScriptedResponse answer{.status = 200,
                            .headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}},
                            .stream = std::move(streamed.steps),
                            .ending = played.hold ? ScriptedResponse::Ending::holdOpen
                                                  : ScriptedResponse::Ending::complete};
    if (auto trace = request.header("X-Trace-ID")) {
        answer.headers.emplace_back("X-Trace-ID", *trace);
    }
    if (answer.stream.empty()) {
        answer.stream.push_back({": no events\n\n", {}, {}});
    }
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

ScriptedResponse Assistant::attachment(const RecordedRequest& request, bool authorized) {
    if (request.method != "POST") {
        return ScriptedResponse::text(405, "An attachment is posted.\n");
    }
    if (!authorized) {
        return refused(401, "Unauthorized");
    }
    auto read = filePart(request);
    if (auto* error = std::get_if<std::string>(&read)) {
        return refused(400, *error);
    }
    FilePart& file = std::get<FilePart>(read);
    const auto limit = attachmentLimit(file.mediaType);
    if (!limit) {
        return refused(415, "Unsupported media type \"" + file.mediaType + "\"");
    }
    if (file.bytes.size() > *limit) {
        return refused(413, "The file is larger than " + std::to_string(*limit) + " bytes");
    }
    if (file.bytes.empty()) {
        return refused(400, "The file is empty");
    }

    const std::string id = "att-" + randomToken(16);
    // Kept under its identifier alone: the name as sent never makes a path.
    const std::string stored = context_.folder + "/attachments/" + id;
    writeText(stored, file.bytes);
    const std::string digest = UploadUtilities::sha256Hex(stored, file.bytes.size()).value_or("");
    {
        std::lock_guard lock(mutex_);
        attachments_[id] = {file.filename, file.mediaType, stored};
    }
    context_.record({.kind = LocalServiceEntry::Kind::attachment,
                     .method = request.method,
                     .path = assistantAttachmentsPath,
                     .name = file.filename,
                     .size = file.bytes.size(),
                     .storedPath = stored,
                     .digest = digest,
                     .connectionID = request.connectionID});
    return ok(OrderedJSON::Object{{"id", id},
                                  {"url", context_.baseURL + mediaBase + "assistant/attachments/" + id},
                                  {"mediaType", file.mediaType},
                                  {"filename", file.filename},
                                  {"sizeBytes", static_cast<std::int64_t>(file.bytes.size())}});
}

std::optional<ScriptedResponse> Assistant::file(const std::vector<std::string>& segments) const {
    // media assistant pictures|attachments <name>
    if (segments.size() != 4 || segments[1] != "assistant") {
        return std::nullopt;
    }
    if (segments[2] == "pictures") {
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

void Assistant::holdPauses() {
    std::lock_guard lock(mutex_);
    pauseGate_ = "assistant-pauses-" + std::to_string(++pauseHolds_);
    pausesHeld_ = 0;
    pausesReleased_ = 0;
}

std::vector<std::string> Assistant::releasePauses() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> gates;
    if (pauseGate_.empty()) {
        return gates;
    }
    while (pausesReleased_ < pausesHeld_) {
        gates.push_back(pauseGate_ + "-" + std::to_string(++pausesReleased_));
    }
    pauseGate_.clear();
    return gates;
}

std::string Assistant::releasePause() {
    std::lock_guard lock(mutex_);
    // A pause not streamed yet is let on as soon as it is reached.
    return pauseGate_.empty() ? std::string() : pauseGate_ + "-" + std::to_string(++pausesReleased_);
}

LocalServiceChat Assistant::Chat::view() const {
    return {.id = id,
            .title = title,
            .messages = OrderedJSON::text(messages, 0),
            .createdAt = createdAt,
            .updatedAt = updatedAt,
            .model = model,
            .lastPath = lastPath};
}

std::vector<LocalServiceChat> Assistant::chats() const {
    std::lock_guard lock(mutex_);
    std::vector<LocalServiceChat> out;
    for (const Chat& chat : chats_) {
        out.push_back(chat.view());
    }
    return out;
}

std::vector<LocalServiceChat> Assistant::chatsNewestFirst() const {
    std::lock_guard lock(mutex_);
    std::vector<const Chat*> order;
    for (const Chat& chat : chats_) {
        order.push_back(&chat);
    }
    // Changes within one second keep their order: within a second the count of changes decides.
    std::sort(order.begin(), order.end(), [](const Chat* a, const Chat* b) {
        return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->changed > b->changed;
    });
    std::vector<LocalServiceChat> out;
    for (const Chat* chat : order) {
        out.push_back(chat->view());
    }
    return out;
}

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
    chat.changed = ++changes_;
    chats_.push_back(std::move(chat));
    return chats_.back().id;
}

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
        out += vocabulary[(seed + std::size_t(i) * 5) % vocabulary.size()];
    }
    return out;
}

OrderedJSON part(const char* type, std::initializer_list<std::pair<std::string, OrderedJSON>> fields) {
    OrderedJSON::Object out{{"type", type}};
    for (const auto& [key, value] : fields) {
        out.setValue(key, value);
    }
    return out;
}

} // namespace

std::string Assistant::seedLongChat(const std::string& title, std::int64_t updatedAt, std::size_t count) {
    std::vector<OrderedJSON::Object> photos;
    {
        std::lock_guard lock(context_.mediaMutex);
        for (const StoredPhoto& photo : context_.media.photos) {
            photos.push_back(photoEntity(photo, context_.baseURL));
        }
    }
    if (photos.empty()) {
        throw std::logic_error("a long chat's pictures are the library's photos: the library holds none");
    }
    std::size_t next = 0;
    const auto nextPhoto = [&] { return photos[next++ % photos.size()]; };

    OrderedJSON::Array messages;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::int64_t createdAt = (updatedAt - std::int64_t(count) + std::int64_t(i)) * 1000;
        if (i % 2 == 0) {
            const OrderedJSON::Object photo = nextPhoto();
            OrderedJSON::Object ref{
                {"kind", "photo"}, {"id", *photo.value("id")}, {"label", *photo.value("name")}};
            if (const OrderedJSON* thumbnail = photo.value("thumbnail")) {
                ref.setValue("thumbnail", *thumbnail);
            }
            OrderedJSON::Array parts;
            // Every other message of the user also brought a picture of its own.
            if (i % 4 == 0) {
                parts.push_back(
                    part("file", {{"mediaType", "image/jpeg"},
                                  {"url", context_.baseURL + "/media/assistant/attachments/a" + n},
                                  {"filename", "beach-" + n + ".jpg"}}));
            }
            parts.push_back(part("data-contextRef", {{"data", ref}}));
            parts.push_back(part("text", {{"text", noteWords(i, 50)}}));
            messages.push_back(
                OrderedJSON::Object{{"id", "u" + n},
                                    {"role", "user"},
                                    {"parts", std::move(parts)},
                                    {"metadata", OrderedJSON::Object{{"createdAt", createdAt}}}});
            continue;
        }
        OrderedJSON::Array found{nextPhoto(), nextPhoto()};
        OrderedJSON::Array parts;
        parts.push_back(part("step-start", {}));
        parts.push_back(part("reasoning", {{"text", noteWords(i + 3, 60)}}));
        parts.push_back(
            part("tool-searchImages",
                 {{"toolCallId", "c" + n},
                  {"state", "output-available"},
                  {"input", OrderedJSON::Object{{"query", "coast"}}},
                  {"output", OrderedJSON::Object{{"success", true}, {"entities", std::move(found)}}}}));
        parts.push_back(
            part("tool-saveAlbumArticle",
                 {{"toolCallId", "s" + n},
                  {"state", "output-available"},
                  {"input", OrderedJSON::Object{{"title", "Sea days"}, {"content", noteWords(i + 5, 30)}}},
                  {"output", OrderedJSON::Object{{"success", true},
                                                 {"albumId", 3},
                                                 {"albumName", "Coast"},
                                                 {"articleId", 8},
                                                 {"revision", 2},
                                                 {"created", false}}}}));
        parts.push_back(part("dynamic-tool", {{"toolName", "mcp__maps__route"},
                                              {"toolCallId", "d" + n},
                                              {"state", "output-error"},
                                              {"input", OrderedJSON::Object{{"to", "Bayonne"}}},
                                              {"errorText", "No route"}}));
        parts.push_back(part(
            "data-plan",
            {{"id", "p" + n}, {"data", OrderedJSON::Object{{"steps", OrderedJSON::Array{"look", "pick"}}}}}));
        parts.push_back(
            part("source-url", {{"sourceId", "s1"}, {"url", "https://guides.korvane.test/coast"}}));
        parts.push_back(part("text", {{"text", noteWords(i + 11, 100)}}));
        messages.push_back(OrderedJSON::Object{{"id", "a" + n},
                                               {"role", "assistant"},
                                               {"metadata", OrderedJSON::Object{{"chatId", "chat-long"},
                                                                                {"model", "korvane-large"},
                                                                                {"creditsRemaining", 120.0},
                                                                                {"createdAt", createdAt},
                                                                                {"mode", "edit"}}},
                                               {"parts", std::move(parts)}});
    }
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
    chat->renamed = true;
    return chat->view();
}

bool Assistant::deleteChat(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto chat = std::find_if(chats_.begin(), chats_.end(), [&](const Chat& c) { return c.id == id; });
    if (chat == chats_.end()) {
        return false;
    }
    chats_.erase(chat);
    return true;
}

std::int64_t Assistant::credits() const {
    std::lock_guard lock(mutex_);
    return creditsRemaining_;
}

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

void Assistant::restore(const OrderedJSON& kept) {
    std::lock_guard lock(mutex_);
    chats_.clear();
    if (const OrderedJSON* chats = kept.member("chats"); chats && chats->arrayValue()) {
        for (const OrderedJSON& chat : *chats->arrayValue()) {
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
    changes_ = static_cast<std::uint64_t>(keptWhole(kept, "changes", static_cast<std::int64_t>(changes_)));
    attachments_.clear();
    if (const OrderedJSON* attachments = kept.member("attachments");
        attachments && attachments->objectValue()) {
        for (const auto& attachment : attachments->objectValue()->entries) {
            attachments_[attachment.key] = {keptString(attachment.value, "filename"),
                                            keptString(attachment.value, "mediaType"),
                                            keptString(attachment.value, "storedPath")};
        }
    }
}

} // namespace korvane::testing::localservice
