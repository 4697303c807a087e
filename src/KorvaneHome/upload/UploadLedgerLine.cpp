/*
 * Turns the text of ledger lines into typed values and back, and builds the keys under which
 * entries are looked up. On the way in, a run of bytes is cut at its last line feed, repaired,
 * split and trimmed, and each piece goes through one parser that decides by version first, then by
 * kind. The writers build a JSON object in a fixed key order and end it with a line feed, which
 * the reader needs to count the line as complete. Nothing here keeps state between calls, and the
 * parsed values own their strings.
 */
#include "KorvaneHome/upload/UploadLedgerLine.h"

#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <cmath>

namespace korvane {

namespace {

// The largest integer a double holds exactly, and so the largest image id both programs agree on.
constexpr double maxSafeInteger = 9007199254740991.0;

// A missing key, a value of another type and an empty string all come back as null. The pointer
// refers to the string inside `object`, so it must not outlive it.
const std::string* nonEmptyString(const OrderedJSON::Object& object, std::string_view key) {
    const OrderedJSON* value = object.value(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text && !text->empty() ? text : nullptr;
}

std::optional<double> finiteNumber(const OrderedJSON::Object& object, std::string_view key) {
    const OrderedJSON* value = object.value(key);
    std::optional<double> number = value ? value->numberValue() : std::nullopt;
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

// One bad field refuses the whole line: there is no partly filled entry. The caller has already
// checked that scope and path are not empty.
std::optional<UploadLedgerEntry> entryOf(const OrderedJSON::Object& object, std::string scope,
                                         std::string path) {
    UploadLedgerEntry entry;
    entry.scope = std::move(scope);
    entry.path = std::move(path);

    auto size = finiteNumber(object, "size");
    auto mtimeMs = finiteNumber(object, "mtimeMs");
    const std::string* name = nonEmptyString(object, "name");
    // Only the size must not be negative; a negative `mtimeMs`, a time before the epoch, is
    // accepted.
    if (!size || *size < 0 || !mtimeMs || !name) {
        return std::nullopt;
    }
    entry.size = *size;
    entry.mtimeMs = *mtimeMs;
    entry.name = *name;

    const OrderedJSON* ack = object.value("ack");
    const OrderedJSON* source = object.value("source");
    const OrderedJSON* at = object.value("at");
    auto ackValue =
        ack && ack->stringValue() ? fromRawValue<UploadAcknowledgement>(*ack->stringValue()) : std::nullopt;
    auto sourceValue = source && source->stringValue()
                           ? fromRawValue<UploadLedgerSource>(*source->stringValue())
                           : std::nullopt;
    // `at` must be a string but may be empty, unlike the name.
    if (!ackValue || !sourceValue || !at || !at->stringValue()) {
        return std::nullopt;
    }
    entry.ack = *ackValue;
    entry.source = *sourceValue;
    entry.at = *at->stringValue();

    // The optional fields may be absent, but once present they must be valid: an empty
    // `capturedAt` refuses the line instead of counting as none.
    if (const OrderedJSON* capturedAt = object.value("capturedAt")) {
        const std::string* text = capturedAt->stringValue();
        if (!text || text->empty()) {
            return std::nullopt;
        }
        entry.capturedAt = *text;
    }
    if (const OrderedJSON* imageId = object.value("imageId")) {
        auto number = imageId->numberValue();
        // 12 passes; 12.5, 0 and 9007199254740992 do not. The upper bound also keeps the cast
        // below within the range of int64.
        if (!number || *number != std::trunc(*number) || *number <= 0 || *number > maxSafeInteger) {
            return std::nullopt;
        }
        entry.imageId = static_cast<std::int64_t>(*number);
    }
    return entry;
}

std::string line(const OrderedJSON::Object& object) {
    std::string text = OrderedJSON::text(OrderedJSON(object), 0);
    text.push_back('\n');
    return text;
}

} // namespace

std::optional<UploadLedgerLine> UploadLedgerLine::parse(std::string_view text) {
    OrderedJSON value;
    try {
        value = OrderedJSON::parse(text);
    } catch (const OrderedJSON::ParseError&) {
        return std::nullopt;
    }
    const OrderedJSON::Object* object = value.objectValue();
    if (!object) {
        return std::nullopt;
    }
    const OrderedJSON* version = object->value("v");
    std::optional<double> v = version ? version->numberValue() : std::nullopt;
    if (!v) {
        return std::nullopt;
    }
    // Tested before any other key is looked at, since a newer format may give them other meanings.
    // Version 2, and also 1.5, is kept as text; 0 or a negative number falls through and is
    // refused.
    if (std::isfinite(*v) && *v > 1) {
        return UploadLedgerLine{Foreign{std::string(text)}};
    }
    if (*v != 1) {
        return std::nullopt;
    }
    // A non-empty `ledger` makes the line a header whatever else it holds; an empty one is ignored
    // and the line is read on as a removal or an entry.
    if (const std::string* generation = nonEmptyString(*object, "ledger")) {
        return UploadLedgerLine{Header{*generation}};
    }
    const std::string* scope = nonEmptyString(*object, "scope");
    const std::string* path = nonEmptyString(*object, "path");
    if (!scope || !path) {
        return std::nullopt;
    }
    // Only the boolean true marks a removal; with false the line must pass as a full entry. The
    // removal's `at` is not read.
    if (const OrderedJSON* removed = object->value("removed"); removed && removed->boolValue() == true) {
        return UploadLedgerLine{Removed{*scope, *path}};
    }
    auto entry = entryOf(*object, *scope, *path);
    if (!entry) {
        return std::nullopt;
    }
    return UploadLedgerLine{std::move(*entry)};
}

std::string UploadLedgerLine::headerLine(std::string_view generation) {
    return line(OrderedJSON::Object{{"v", 1}, {"ledger", OrderedJSON(generation)}});
}

// Nothing is checked here: an empty scope, path or name, a negative size or an image id below 1
// gives a line that parse refuses.
std::string UploadLedgerLine::entryLine(const UploadLedgerEntry& entry) {
    OrderedJSON::Object object{
        {"v", 1},
        {"scope", OrderedJSON(entry.scope)},
        {"path", OrderedJSON(entry.path)},
        {"size", entry.size},
        {"mtimeMs", entry.mtimeMs},
        {"name", OrderedJSON(entry.name)},
    };
    // Left out when empty, because parse refuses a line whose `capturedAt` is present but empty.
    if (entry.capturedAt && !entry.capturedAt->empty()) {
        object.setValue("capturedAt", OrderedJSON(*entry.capturedAt));
    }
    if (entry.imageId) {
        object.setValue("imageId", OrderedJSON(*entry.imageId));
    }
    object.setValue("ack", OrderedJSON(rawValue(entry.ack)));
    object.setValue("source", OrderedJSON(rawValue(entry.source)));
    object.setValue("at", OrderedJSON(entry.at));
    return line(object);
}

std::string UploadLedgerLine::removalLine(std::string_view scope, std::string_view path,
                                          std::string_view at) {
    return line(OrderedJSON::Object{
        {"v", 1},
        {"scope", OrderedJSON(scope)},
        {"path", OrderedJSON(path)},
        {"removed", true},
        {"at", OrderedJSON(at)},
    });
}

UploadLedgerLine::Run UploadLedgerLine::parseRun(std::string_view bytes) {
    Run run;
    const std::size_t lastFeed = bytes.rfind('\n');
    if (lastFeed == std::string_view::npos) {
        return run;
    }
    // Counted in the bytes as given, before the repair, which can change their length. For
    // "a\n\nb" the last feed is at 2, so 3 bytes are consumed, "a" gives one result, the blank
    // line none, and "b" stays for a later call.
    run.consumed = lastFeed + 1;
    // Repairing never turns a byte into a line feed nor a line feed into anything else, so
    // splitting the repaired text splits the same lines.
    const std::string text = Text::repairedUTF8(bytes.substr(0, run.consumed));
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t feed = rest.find('\n');
        std::string_view piece = trimECMAScriptWhiteSpace(rest.substr(0, feed));
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
        if (!piece.empty()) {
            // An invalid line still adds an element, an empty optional, so that the caller can
            // count it.
            run.lines.push_back(parse(piece));
        }
    }
    return run;
}

std::optional<std::string> UploadLedgerLine::generationOf(std::string_view head) {
    // A line feed at index 255 is still found, one at 256 is not; a shorter head is taken whole.
    head = head.substr(0, 256);
    const std::size_t feed = head.find('\n');
    if (feed == std::string_view::npos) {
        return std::nullopt;
    }
    auto first = parse(trimECMAScriptWhiteSpace(Text::repairedUTF8(head.substr(0, feed))));
    if (!first) {
        return std::nullopt;
    }
    if (const auto* header = std::get_if<Header>(&first->value)) {
        return header->generation;
    }
    return std::nullopt;
}

// The separator keeps scope "ab" with path "c" apart from "a" with "bc". The key is added after
// what the buffer already holds, so a caller that reuses one must clear it first.
void appendUploadLedgerEntryKey(std::string& key, std::string_view scope, std::string_view path) {
    key.reserve(key.size() + scope.size() + path.size() + 1);
    key.append(scope).push_back('\0');
    key.append(path);
}

void appendUploadLedgerIdentityKey(std::string& key, std::string_view scope, std::string_view name,
                                   std::string_view capturedAt) {
    key.reserve(key.size() + scope.size() + name.size() + capturedAt.size() + 2);
    key.append(scope).push_back('\0');
    key.append(name).push_back('\0');
    key.append(capturedAt);
}

std::string uploadLedgerEntryKey(std::string_view scope, std::string_view path) {
    std::string key;
    appendUploadLedgerEntryKey(key, scope, path);
    return key;
}

std::string uploadLedgerIdentityKey(std::string_view scope, std::string_view name,
                                    std::string_view capturedAt) {
    std::string key;
    appendUploadLedgerIdentityKey(key, scope, name, capturedAt);
    return key;
}

} // namespace korvane
