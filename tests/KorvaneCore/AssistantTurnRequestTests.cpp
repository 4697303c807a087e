/*
 * Checks the JSON body that starts an assistant turn, and the user message inside it. A message is
 * built from files, references and text, wrapped in a request with optional settings, and written
 * as compact JSON with sorted keys. One body is compared byte for byte with a golden file; the
 * others are short enough to stand in the tests. Absent and empty settings differ as values but
 * give the same bytes.
 */
#include "KorvaneCore/assistant/AssistantTurnRequest.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>

using namespace korvane;

namespace {

std::string golden(const char* name) {
    // Binary mode keeps the platform from translating line ends, which would spoil a comparison by
    // bytes. A file that cannot be opened gives an empty string here, so the mistake shows up as a
    // failed comparison in the caller.
    std::ifstream in(std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / name, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    std::string text = contents.str();
    // The file ends with a line end for the editor's sake; the body has none.
    if (text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

AssistantContextRefData reference(AssistantEntityKind kind, std::int64_t id, std::string label) {
    return AssistantContextRefData{kind, id, std::move(label), std::nullopt};
}

// A request with a model, the default path and one message, and each other constructor argument
// absent. Tests set single members on a copy, so a difference in the body comes from that member.
AssistantTurnRequest plain(AssistantUIMessage message) {
    return AssistantTurnRequest("large", std::string(AssistantTurnRequest::defaultPath), std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::move(message));
}

std::vector<std::string> wireTypes(const AssistantUIMessage& message) {
    std::vector<std::string> types;
    for (const auto& part : message.parts) {
        types.push_back(part.wireType());
    }
    return types;
}

} // namespace

TEST(AssistantTurnRequest, TheBodyIsItsGoldenBytes) {
    // Photo 1 is given twice with different labels. The message keeps the first, so \"Same photo\"
    // must not reach the body.
    const auto message = AssistantUIMessage::user(
        "5f0c2a9e-8d3b-4c1a-9e7f-2b6d4a8c0e13", "Dunes at dawn / dusk?",
        {reference(AssistantEntityKind::photo, 1, "Dune"),
         reference(AssistantEntityKind::photo, 1, "Same photo"),
         reference(AssistantEntityKind::album, 2, "Sahara")},
        {AssistantFilePart{"image/jpeg", "https://cdn.example.com/a/b.jpg", "b.jpg"}});
    AssistantTurnRequest request("large-2", std::string(AssistantTurnRequest::defaultPath), "chat-9",
                                 std::vector<std::int64_t>{3, 1}, std::vector<std::string>{"att/1", "att-2"},
                                 AssistantMode::Case::edit, AssistantEffort::medium, "img-1", std::nullopt,
                                 message);
    // The location is set after construction. fromFix rounds it to 48.8584, 2.2945 and an accuracy
    // of 13, and the golden body has to hold those rounded numbers.
    request.location = AssistantTurnLocation::fromFix(48.85837, 2.29448, 12.5);
    const std::string body = request.jsonBody();
    EXPECT_EQ(body, golden("assistant-turn-request.json"));
    // Sorted keys put mode before model, since a word sorts before its own extension. The closing
    // quote in the pattern keeps the search for mode from matching model.
    EXPECT_LT(body.find("\"mode\""), body.find("\"model\""));
    EXPECT_NE(body.find("\"path\":\"/chat\""), std::string::npos);
    // A setting that is absent leaves no member at all, not one with the value null.
    EXPECT_EQ(body.find("null"), std::string::npos);
    // Slashes occur in the path, the file's URL, an attachment id and the text, and none may be
    // escaped.
    EXPECT_EQ(body.find("\\/"), std::string::npos);
}

TEST(AssistantTurnRequest, EmptyAndAbsentValuesAreLeftOut) {
    const auto message = AssistantUIMessage::user("m", "hello", {}, {});
    AssistantTurnRequest bare("", std::string(AssistantTurnRequest::defaultPath), "",
                              std::vector<std::int64_t>{}, std::vector<std::string>{}, std::nullopt,
                              std::nullopt, "", std::nullopt, std::vector<AssistantUIMessage>{});
    // Empty strings and lists among the settings vanish, but messages, model and path are written
    // even when empty.
    EXPECT_EQ(bare.jsonBody(), R"({"messages":[],"model":"","path":"/chat"})");

    const AssistantTurnRequest absent = plain(message);
    AssistantTurnRequest empty = absent;
    empty.skillIds = std::vector<std::int64_t>{};
    empty.attachmentIds = std::vector<std::string>{};
    // Equality and hash keep an empty list apart from an absent one, although the body cannot show
    // the difference.
    EXPECT_NE(absent, empty);
    EXPECT_NE(std::hash<AssistantTurnRequest>{}(absent), std::hash<AssistantTurnRequest>{}(empty));
    EXPECT_EQ(absent.jsonBody(), empty.jsonBody());
    EXPECT_EQ(
        absent.jsonBody(),
        R"({"messages":[{"id":"m","parts":[{"text":"hello","type":"text"}],"role":"user"}],"model":"large","path":"/chat"})");

    AssistantTurnRequest located = absent;
    // Whole coordinates are written as 1 and 2, without a fraction, and the missing accuracy is
    // left out.
    located.location = AssistantTurnLocation{1, 2, std::nullopt};
    located.mode = AssistantMode::Case::plan;
    EXPECT_NE(located.jsonBody().find(R"("location":{"latitude":1,"longitude":2})"), std::string::npos);
    EXPECT_NE(located.jsonBody().find(R"("mode":"plan")"), std::string::npos);
    // A location made by hand from a NaN fails the body rather than going out as null.
    located.location = AssistantTurnLocation{std::numeric_limits<double>::quiet_NaN(), 2, std::nullopt};
    EXPECT_THROW((void)located.jsonBody(), Error);
}

TEST(AssistantTurnRequest, TheUserMessageHoldsFilesReferencesAndText) {
    using K = AssistantEntityKind;
    // Eight references with seven distinct keys. The second photo 1 is dropped as a duplicate, and
    // video 7 falls to the limit of six.
    const std::vector<AssistantContextRefData> references = {
        reference(K::photo, 1, "a"),  reference(K::photo, 1, "other label"), reference(K::album, 2, "b"),
        reference(K::photo, 3, "c"),  reference(K::place, 4, "d"),           reference(K::dream, 5, "e"),
        reference(K::person, 6, "f"), reference(K::video, 7, "g"),
    };
    const AssistantFilePart file{"image/png", "https://x/a.png", std::nullopt};
    // The same file twice stays twice: duplicates are removed among references, not among files.
    const auto message = AssistantUIMessage::user("m", "look", references, {file, file});
    EXPECT_EQ(message.role, AssistantUIMessage::Role::user);
    EXPECT_EQ(message.metadata, std::nullopt);
    // The order is fixed: files, then references, then the text as the last part.
    EXPECT_EQ(wireTypes(message), (std::vector<std::string>{
                                      "file", "file", "data-contextRef", "data-contextRef", "data-contextRef",
                                      "data-contextRef", "data-contextRef", "data-contextRef", "text"}));
    std::vector<std::string> keys;
    for (const auto& kept : message.contextRefs()) {
        keys.push_back(kept.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"photo:1", "album:2", "photo:3", "place:4", "dream:5", "person:6"}));
    EXPECT_EQ(message.contextRefs()[0].label, "a") << "the first of a key is sent";

    const auto onlyFile = AssistantUIMessage::user("m", "", {}, {file});
    // Empty text still produces a text part, so a message with just a file ends like the others.
    EXPECT_EQ(wireTypes(onlyFile), (std::vector<std::string>{"file", "text"}));
    EXPECT_EQ(*onlyFile.parts[1].as<AssistantTextPart>(), (AssistantTextPart{"", false}));
}
