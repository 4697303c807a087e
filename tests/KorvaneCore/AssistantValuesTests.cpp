/*
 * Checks the values an assistant conversation is built from: entities, pictures, references,
 * attachment limits and the reading rules beneath them. JSON text is parsed, decoded into a type
 * and often encoded again, so the tests fix both which input is forgiven and which bytes are
 * written. Ids, and the members a type cannot do without, raise an error, while many optional
 * members fall back to a default or to absent. Later tests compare with golden files, which must
 * hold the writer's compact, key-sorted form.
 */
#include "KorvaneCore/assistant/AlbumEntity.h"
#include "KorvaneCore/assistant/ArticleEntity.h"
#include "KorvaneCore/assistant/AssistantAttachmentLimits.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/assistant/AssistantEntityKind.h"
#include "KorvaneCore/assistant/AssistantQuestions.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/assistant/DreamEntity.h"
#include "KorvaneCore/assistant/GeneratedImageEntity.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/assistant/PersonEntity.h"
#include "KorvaneCore/assistant/PhotoEntity.h"
#include "KorvaneCore/assistant/PlaceEntity.h"
#include "KorvaneCore/assistant/VideoEntity.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/UTF16.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using namespace korvane;

namespace {

JSONValue parse(std::string_view text) {
    return JSONValue::fromJSONData(text);
}

std::string golden(const char* name) {
    auto path = std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / name;
    std::ifstream in(path, std::ios::binary);
    // This records a failure that names the path but does not stop the test; the function goes on
    // and returns an empty string.
    EXPECT_TRUE(in) << path;
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Trailing line ends are dropped because the writer's output has none.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The message of the decoding error T's reader throws for the text, or "" when it reads.
template <class T> std::string readingError(std::string_view text) {
    try {
        (void)decoded<T>(parse(text));
        return "";
    } catch (const JSONValue::DecodingError& error) {
        // An empty result stands for a successful read, so a failure without a message needs a
        // text of its own. That lets tests write EXPECT_NE(..., \"\") to say that reading must
        // fail. An exception of another type is not caught and fails the test.
        return error.message().empty() ? "(no message)" : error.message();
    }
}

std::vector<std::string> keysOf(const JSONValue& value) {
    std::vector<std::string> keys;
    // The value must be an object, since the result of objectValue() is dereferenced unchecked.
    // The keys come in the object's own order, which the callers expect to be sorted.
    for (const auto& [key, member] : *value.objectValue()) {
        keys.push_back(key);
    }
    return keys;
}

std::string repeated(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

} // namespace

TEST(AssistantLenientReading, WholeNumbersReadAsIntegersWhateverTheirSpelling) {
    struct Case {
        // Raw JSON text placed after \"v\":, so the spelling of a number reaches the parser
        // unchanged.
        const char* member;
        std::optional<std::int64_t> expected;
        const char* message; // when it fails; "" for any message
    };
    // What counts is the value, not the spelling: 1e3 reads as 1000 and -0.0 as 0. The smallest
    // 64-bit integer is accepted in both spellings, while 9223372036854775808 is one above the
    // largest and fails. Numbers that do not fit are quoted in the message; values of another type
    // fail with a different one.
    const Case cases[] = {
        {"7", 7, nullptr},
        {"7.0", 7, nullptr},
        {"1e3", 1000, nullptr},
        {"-3.0", -3, nullptr},
        {"-0.0", 0, nullptr},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), nullptr},
        {"-9.223372036854775808e18", std::numeric_limits<std::int64_t>::min(), nullptr},
        {"7.5", std::nullopt, "Expected an integer, found 7.5"},
        {"2.5", std::nullopt, "Expected an integer, found 2.5"},
        {"9223372036854775808", std::nullopt, "Expected an integer, found 9223372036854775808"},
        {"\"7\"", std::nullopt, ""},
        {"true", std::nullopt, ""},
        {"null", std::nullopt, ""},
        {"[7]", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        JSONValue object = parse(std::string("{\"v\":") + c.member + "}");
        if (c.expected) {
            EXPECT_EQ(decodeLenientInt(*object.objectValue(), "v"), *c.expected) << c.member;
            // Rows that succeed have a null message, so they must leave the loop before the
            // message is dereferenced below.
            continue;
        }
        try {
            (void)decodeLenientInt(*object.objectValue(), "v");
            ADD_FAILURE() << c.member << " read";
        } catch (const AssistantDecodingError& error) {
            EXPECT_EQ(error.key(), "v") << c.member;
            if (*c.message) {
                EXPECT_EQ(error.message(), c.message) << c.member;
            }
            // A number that does not fit must have this wording at the very start of its message,
            // position 0. For a value of another type the wording must not occur at all.
            EXPECT_EQ(error.message().find("Expected an integer"), *c.message ? 0u : std::string::npos)
                << c.member;
        }
    }
    EXPECT_THROW((void)decodeLenientInt(JSONValue::Object{}, "v"), AssistantDecodingError);
    // A value built in memory keeps its double; it reads as the received text would.
    EXPECT_EQ(decodeLenientInt(JSONValue(12.0)), 12);
    // This double is exactly 2 to the power of 63, one more than the largest 64-bit integer. It
    // has to be refused before any conversion, because converting it would be undefined behaviour.
    EXPECT_THROW((void)decodeLenientInt(JSONValue(9223372036854775808.0)), AssistantDecodingError);
}

TEST(AssistantLenientReading, LenientMembersAndTypedDecoding) {
    JSONValue object = parse(R"({"n":12.0,"f":2.5,"s":"x","b":1,"list":["a",3,"b"],"nil":null})");
    // A reference into object, which therefore has to live as long as members is used.
    const auto& members = *object.objectValue();
    EXPECT_EQ(decodeLenient<std::int64_t>(members, "n"), 12);
    // Where decodeLenientInt throws for a fraction, the lenient form answers nullopt.
    EXPECT_EQ(decodeLenient<std::int64_t>(members, "f"), std::nullopt);
    EXPECT_EQ(decodeLenient<double>(members, "n"), 12.0);
    // Lenient does not mean converting: the number 12.0 is no string, and the number 1 below is no
    // Boolean.
    EXPECT_EQ(decodeLenient<std::string>(members, "n"), std::nullopt);
    EXPECT_EQ(decodeLenient<bool>(members, "b"), std::nullopt);
    EXPECT_EQ(decodeLenient<std::string>(members, "nil"), std::nullopt);
    EXPECT_EQ(decodeLenient<std::string>(members, "missing"), std::nullopt);
    // The 3 is skipped and its neighbours keep their order. On the next line a member that is no
    // array gives an empty list instead of an error.
    EXPECT_EQ(decodeLossyArray<std::string>(members, "list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(decodeLossyArray<std::string>(members, "s").empty());

    EXPECT_EQ(decoded<AlbumEntity>(JSONValue::object({{"id", 3.0}})).id, 3);
    // An entity has to be an object; an array is refused before any member is looked at.
    EXPECT_THROW((void)decoded<AlbumEntity>(JSONValue::array({3})), JSONValue::DecodingError);
}

TEST(AssistantLenientReading, EveryFailureIsTheAssistantsOwnErrorAtItsMember) {
    struct Case {
        // Wrapping each read in a function delays it until the loop's try block, and lets one
        // table cover several types.
        std::function<void()> read;
        const char* key;
    };
    // The key names the member that failed, and is empty when the value itself is not an object.
    // For a nested failure it is the innermost member: a picture whose url is 3 reports url, not
    // image.
    const Case cases[] = {
        {[] { (void)decoded<AssistantEntityImage>(parse("[]")); }, ""},
        {[] { (void)decoded<AssistantEntityImage>(parse("{}")); }, "url"},
        {[] { (void)decoded<AssistantEntityImage>(parse(R"({"url":null})")); }, "url"},
        {[] { (void)decoded<AssistantEntityImage>(parse(R"({"url":""})")); }, "url"},
        {[] { (void)decoded<AssistantContextRefData>(parse(R"({"kind":"photo","id":1,"label":2})")); },
         "label"},
        {[] { (void)decoded<AssistantContextRefData>(parse(R"({"id":1,"label":"x"})")); }, "kind"},
        {[] { (void)decoded<PlaceEntity>(parse("\"x\"")); }, ""},
        {[] { (void)decoded<PlaceEntity>(parse(R"({"id":null})")); }, "id"},
        {[] { (void)decoded<GeneratedImageEntity>(parse(R"({"id":1,"image":{"url":3}})")); }, "url"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        try {
            cases[i].read();
            // Reached only if the read did not throw, so a reader that has become too forgiving is
            // noticed.
            ADD_FAILURE() << "case " << i << " read";
        } catch (const AssistantDecodingError& error) {
            EXPECT_EQ(error.key(), cases[i].key) << "case " << i;
            EXPECT_FALSE(error.message().empty()) << "case " << i;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "case " << i << " threw another error: " << error.what();
        }
    }
}

TEST(AssistantLenientReading, TrimmedNonEmptyTakesUnicodeSpaceAndLineBreaksOffBothEnds) {
    // U+2028 is a line separator and U+00A0 a no-break space; trimming ASCII space alone would
    // leave both in place.
    EXPECT_EQ(trimmedNonEmpty(" \u2028x\u00A0"), "x");
    EXPECT_EQ(trimmedNonEmpty("\t a b \n"), "a b");
    // Text with nothing left after trimming becomes nullopt, not an empty string.
    EXPECT_EQ(trimmedNonEmpty(" \u3000\r\n\u2029"), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(""), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(std::optional<std::string>(" a ")), "a");
    EXPECT_EQ(trimmedNonEmpty(std::optional<std::string>(" ")), std::nullopt);
    // An absent text stays absent, so callers can pass an optional on without testing it first.
    EXPECT_EQ(trimmedNonEmpty(std::optional<std::string>()), std::nullopt);
}

TEST(AssistantEntityKinds, OnlyTheEightWordsExactlyAsWritten) {
    for (auto kind : allAssistantEntityKinds) {
        // Turning a kind into its word and back must give the same kind, through the plain
        // functions and through JSON alike.
        EXPECT_EQ(assistantEntityKind(rawValue(kind)), kind);
        EXPECT_EQ(JSONValue::encoding(kind).decode<AssistantEntityKind>(), kind);
    }
    EXPECT_EQ(rawValue(AssistantEntityKind::generatedImage), "generatedImage");
    // Words are case-sensitive, and the message quotes the word as received.
    EXPECT_EQ(readingError<AssistantEntityKind>("\"Photo\""), "Unknown entity kind Photo");
    EXPECT_NE(readingError<AssistantEntityKind>("3"), "");
}

TEST(AssistantEntityImages, OnlyTheURLCanFailAPicture) {
    EXPECT_EQ(readingError<AssistantEntityImage>(R"({"url":""})"), "An entity image needs a URL");
    // A missing url fails just like an empty one or one of another type, and so does a bare string
    // in place of the object.
    EXPECT_NE(readingError<AssistantEntityImage>(R"({"width":3})"), "");
    EXPECT_NE(readingError<AssistantEntityImage>(R"({"url":7})"), "");
    EXPECT_NE(readingError<AssistantEntityImage>(R"("https://x")"), "");

    struct Case {
        const char* json;
        AssistantEntityImage expected;
    };
    // The expected values stand in the order url, width, height, blurhash, rotation. A url of one
    // space is kept as it is, since just the empty one is refused. A width of \"300\" is dropped
    // because it is text. A rotation must be whole: 90.0 reads as 90, 90.5 as absent. A blurhash
    // is trimmed, and a blank one is absent. Member names are case-sensitive, so Rotation is
    // ignored.
    const Case cases[] = {
        {R"({"url":" "})", {" ", {}, {}, {}, {}}},
        {R"({"url":"u","width":"300","height":200,"rotation":90.0})", {"u", {}, 200.0, {}, 90}},
        {R"({"url":"u","rotation":90.5,"blurhash":" \n "})", {"u", {}, {}, {}, {}}},
        {R"({"url":"u","rotation":"90","blurhash":" LKO2 "})", {"u", {}, {}, "LKO2", {}}},
        {R"({"url":"u","width":null,"height":1.5,"Rotation":90})", {"u", {}, 1.5, {}, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decoded<AssistantEntityImage>(parse(c.json)), c.expected) << c.json;
    }

    // 300 divided by 200 is 1.5. The next two lines show that a zero height or a missing side
    // gives no ratio, so no infinity reaches the layout.
    EXPECT_EQ((AssistantEntityImage{"u", 300.0, 200.0, {}, {}}.aspectRatio()), 1.5);
    EXPECT_EQ((AssistantEntityImage{"u", 300.0, 0.0, {}, {}}.aspectRatio()), std::nullopt);
    EXPECT_EQ((AssistantEntityImage{"u", {}, 200.0, {}, {}}.aspectRatio()), std::nullopt);
    EXPECT_EQ(JSONValue::encoding(AssistantEntityImage{"https://k.example/a/b.jpg", {}, {}, {}, {}})
                  .compactJSONString(),
              R"({"url":"https://k.example/a/b.jpg"})");
}

TEST(AssistantEntityPayloads, AnAlbumOfOnlyAnIdTakesEveryDefault) {
    AlbumEntity album = decoded<AlbumEntity>(parse(R"({"id":7,"kind":"album"})"));
    // The name falls back to the id behind a number sign. The kind member of the input is not part
    // of the value and is ignored.
    EXPECT_EQ(album, (AlbumEntity{7, "#7", std::nullopt, 0, "private", std::nullopt, std::nullopt, false}));
    JSONValue written = JSONValue::encoding(album);
    // Defaults such as the name and the count are written out, while absent members are not, so
    // the written form has more keys than the input had.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "name", "owned", "photoCount", "visibility"}));
    EXPECT_EQ(decoded<AlbumEntity>(written), album);

    // A name of one space is kept, as album names are not trimmed. The null count reads as 0, and
    // the number 1 is no Boolean, so owned stays false.
    AlbumEntity loose = decoded<AlbumEntity>(parse(R"({"id":-2,"name":" ","photoCount":null,"owned":1})"));
    EXPECT_EQ(loose.name, " ");
    EXPECT_EQ(loose.photoCount, 0);
    EXPECT_FALSE(loose.owned);
    // A name of another type counts as missing, and the fallback carries the sign of a negative
    // id.
    EXPECT_EQ(decoded<AlbumEntity>(parse(R"({"id":-2,"name":4})")).name, "#-2");
}

// The id has no default: without a whole 64-bit number under exactly \"id\", reading the payload
// fails. Tolerance for other members does not extend to it.
TEST(AssistantEntityPayloads, TheIdDecidesWhetherAPayloadReads) {
    EXPECT_EQ(decoded<PersonEntity>(parse(R"({"id":7.0})")).id, 7);
    EXPECT_EQ(decoded<PersonEntity>(parse(R"({"id":-9223372036854775808})")).id,
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(readingError<PersonEntity>(R"({"id":7.5})"), "Expected an integer, found 7.5");
    EXPECT_NE(readingError<PersonEntity>(R"({"id":9223372036854775808})"), "");
    EXPECT_NE(readingError<PersonEntity>(R"({"id":"7"})"), "");
    EXPECT_NE(readingError<PersonEntity>(R"({"ID":7})"), "");
    EXPECT_NE(readingError<PersonEntity>(R"([{"id":7}])"), "");
}

TEST(AssistantEntityPayloads, APhotoNeedsAPictureAndBorrowsTheOneItHas) {
    const AssistantEntityImage original{"https://k.example/o.jpg", 4000.0, 3000.0, {}, {}};
    PhotoEntity onlyOriginal = decoded<PhotoEntity>(
        parse(R"({"id":1,"original":{"url":"https://k.example/o.jpg","width":4000,"height":3000}})"));
    // With just one of its two pictures given, a photo uses that one for both, together with its
    // measurements.
    EXPECT_EQ(onlyOriginal.thumbnail, original);
    EXPECT_EQ(onlyOriginal.original, original);
    EXPECT_EQ(onlyOriginal.name, "#1");
    PhotoEntity onlyThumbnail = decoded<PhotoEntity>(parse(R"({"id":1,"name":"","thumbnail":{"url":"t"}})"));
    EXPECT_EQ(onlyThumbnail.original.url, "t");
    // An empty name that is present is kept; the fallback is for a missing one, as on the line for
    // #1 above.
    EXPECT_EQ(onlyThumbnail.name, "");
    EXPECT_EQ(readingError<PhotoEntity>(R"({"id":1})"), "A photo needs a picture");
    // A thumbnail with an empty url counts as no picture. The error is therefore the photo's own,
    // not the picture's complaint about its URL.
    EXPECT_EQ(readingError<PhotoEntity>(R"({"id":1,"thumbnail":{"url":""}})"), "A photo needs a picture");

    struct Case {
        const char* members;
        std::int64_t rotation;
        std::optional<std::int64_t> originalRotation;
    };
    // An unreadable rotation becomes 0, while an unreadable originalRotation stays absent, so the
    // second can still tell \"not known\" from \"not turned\". Text such as \"90\" is not
    // converted, and 45.5 is not rounded.
    const Case cases[] = {
        {R"("rotation":90.0)", 90, {}},
        {R"("rotation":45.5,"originalRotation":45.5)", 0, {}},
        {R"("rotation":"90","originalRotation":180.0)", 0, 180},
        {R"("rotation":null,"originalRotation":null)", 0, {}},
    };
    for (const auto& c : cases) {
        auto photo =
            decoded<PhotoEntity>(parse(std::string(R"({"id":1,"thumbnail":{"url":"t"},)") + c.members + "}"));
        EXPECT_EQ(photo.rotation, c.rotation) << c.members;
        EXPECT_EQ(photo.originalRotation, c.originalRotation) << c.members;
    }
    // Each member is judged alone: the latitude is text and is dropped, yet the longitude beside
    // it survives. A blank place becomes absent.
    auto placed = decoded<PhotoEntity>(
        parse(R"({"id":1,"thumbnail":{"url":"t"},"place":"  ","latitude":"38","longitude":38})"));
    EXPECT_EQ(placed.place, std::nullopt);
    EXPECT_EQ(placed.latitude, std::nullopt);
    EXPECT_EQ(placed.longitude, 38.0);
}

TEST(AssistantEntityPayloads, TrimmedTextsLabelsAndLists) {
    // A video's title is trimmed, and a blank one falls back to the id, unlike the album and photo
    // names above, which are kept as given.
    EXPECT_EQ(decoded<VideoEntity>(parse(R"({"id":3,"title":"  "})")).title, "#3");
    EXPECT_EQ(decoded<VideoEntity>(parse(R"({"id":3,"title":" Ski "})")).title, "Ski");
    EXPECT_EQ(decoded<VideoEntity>(parse(R"({"id":3})")).status, "completed");
    EXPECT_EQ(decoded<ArticleEntity>(parse(R"({"id":4,"title":"\n"})")).title, "#4");
    EXPECT_EQ(decoded<PersonEntity>(parse(R"({"id":5,"portraitUrl":" \t"})")).portraitUrl, std::nullopt);

    struct PlaceCase {
        const char* json;
        std::optional<std::string> state;
        const char* label;
    };
    // The label joins city and country with a comma and skips an empty one, so no stray separator
    // appears. The state is trimmed and kept but does not show in the label: with ARA and no city
    // the label is just France.
    const PlaceCase places[] = {
        {R"({"id":1,"city":"Lyon","state":"  ","country":"France"})", {}, "Lyon, France"},
        {R"({"id":1,"city":"","state":" ARA ","country":"France"})", "ARA", "France"},
        {R"({"id":1,"city":"Lyon"})", {}, "Lyon"},
        {R"({"id":1})", {}, ""},
    };
    for (const auto& c : places) {
        auto place = decoded<PlaceEntity>(parse(c.json));
        EXPECT_EQ(place.state, c.state) << c.json;
        EXPECT_EQ(place.label(), c.label) << c.json;
    }

    // An empty title gives way to the date, just as a missing one does. A title of one space does
    // not, as the third check shows, because it is not trimmed.
    EXPECT_EQ(decoded<DreamEntity>(parse(R"({"id":1,"title":"","date":"2024-05-01"})")).label(),
              "2024-05-01");
    EXPECT_EQ(decoded<DreamEntity>(parse(R"({"id":1,"date":"2024-05-01"})")).label(), "2024-05-01");
    EXPECT_EQ(decoded<DreamEntity>(parse(R"({"id":1,"title":" ","date":"2024-05-01"})")).label(), " ");
    EXPECT_EQ(decoded<DreamEntity>(parse(R"({"id":1})")).status, "pending");

    // One element of the wrong type empties the whole list: [\"en\",3] does not keep en. This is
    // stricter than decodeLossyArray, which would skip the 3.
    for (const char* languages : {R"(["en",3])", R"("en")", "null"}) {
        auto article =
            decoded<ArticleEntity>(parse(std::string(R"({"id":1,"languages":)") + languages + "}"));
        EXPECT_TRUE(article.languages.empty()) << languages;
        // The id alone fills in the rest, and the empty list is written as [] rather than left
        // out.
        EXPECT_EQ(JSONValue::encoding(article).compactJSONString(),
                  R"({"albumId":0,"albumName":"","id":1,"languages":[],"status":"draft","title":"#1"})");
    }
    EXPECT_EQ(decoded<ArticleEntity>(parse(R"({"id":1,"languages":["fr","en"]})")).languages,
              (std::vector<std::string>{"fr", "en"}));
}

TEST(AssistantEntityPayloads, AGeneratedPictureFailsWithItsPicturesOwnError) {
    // The picture is required here, so its error passes through unchanged. A photo replaces it
    // with a message of its own.
    EXPECT_EQ(readingError<GeneratedImageEntity>(R"({"id":1,"image":{"url":""}})"),
              "An entity image needs a URL");
    EXPECT_NE(readingError<GeneratedImageEntity>(R"({"id":1})"), "");
    EXPECT_NE(readingError<GeneratedImageEntity>(R"({"id":1,"image":null})"), "");
    EXPECT_EQ(decoded<GeneratedImageEntity>(parse(R"({"id":1,"image":{"url":"g"}})")).image.url, "g");
}

TEST(AssistantContextRefs, ReadingChecksKindIdAndLabelAndForgivesTheThumbnail) {
    // Zero and negative ids are refused in a reference, although an entity may carry a negative
    // one, as the album with id -2 does.
    EXPECT_EQ(readingError<AssistantContextRefData>(R"({"kind":"photo","id":0,"label":"x"})"),
              "A context ref id must be positive");
    EXPECT_EQ(readingError<AssistantContextRefData>(R"({"kind":"photo","id":-5,"label":"x"})"),
              "A context ref id must be positive");
    EXPECT_EQ(readingError<AssistantContextRefData>(R"({"kind":"photo","id":12.5,"label":"x"})"),
              "Expected an integer, found 12.5");
    EXPECT_EQ(readingError<AssistantContextRefData>(R"({"kind":"Photo","id":1,"label":"x"})"),
              "Unknown entity kind Photo");
    EXPECT_NE(readingError<AssistantContextRefData>(R"({"kind":"photo","id":1})"), "");
    EXPECT_EQ(decoded<AssistantContextRefData>(parse(R"({"kind":"album","id":12.0,"label":"x"})")),
              (AssistantContextRefData{AssistantEntityKind::album, 12, "x", std::nullopt}));
    // A thumbnail that is null, of another type or without a usable url becomes absent, and the
    // reference still reads.
    for (const char* thumbnail : {"null", "\"t\"", R"({"url":""})", R"({"width":3})"}) {
        auto ref = decoded<AssistantContextRefData>(
            parse(std::string(R"({"kind":"photo","id":1,"label":"x","thumbnail":)") + thumbnail + "}"));
        EXPECT_EQ(ref.thumbnail, std::nullopt) << thumbnail;
    }
    JSONValue written =
        JSONValue::encoding(AssistantContextRefData{AssistantEntityKind::person, 4, "Ana", {}});
    // The absent thumbnail leaves no key behind.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "kind", "label"}));
    EXPECT_EQ(written.compactJSONString(), R"({"id":4,"kind":"person","label":"Ana"})");
    // Only reading checks the id.
    EXPECT_EQ((AssistantContextRefData{AssistantEntityKind::photo, 0, "", {}}).key(), "photo:0");
    EXPECT_EQ((AssistantContextRefData{AssistantEntityKind::generatedImage, -7, "", {}}).key(),
              "generatedImage:-7");
}

TEST(AssistantContextRefs, LabelsAreCutAtCharactersWithinTwoHundredUTF16Units) {
    const std::string emoji = "\U0001F600"; // two UTF-16 code units
    struct Case {
        std::string label;
        std::string expected;
    };
    // The limit counts UTF-16 units, but the cut falls between characters. 199 letters and an
    // emoji make 201 units, and cutting at 200 would split the emoji, so 199 remain. 198 letters
    // and an emoji fill 200 exactly, and just the b goes. 150 emoji are 300 units, so 100 stay. In
    // the accent row, 200 units would leave a bare e, so the e goes too.
    const Case cases[] = {
        {repeated("a", 200), repeated("a", 200)},
        {repeated("a", 201), repeated("a", 200)},
        {repeated("a", 199) + emoji, repeated("a", 199)},
        {repeated("a", 198) + emoji + "b", repeated("a", 198) + emoji},
        {repeated(emoji, 150), repeated(emoji, 100)},
        // A character of several scalars is kept or left out whole.
        {repeated("a", 199) + "e\u0301", repeated("a", 199)},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string cut = AssistantContextRefData::clampLabel(c.label);
        EXPECT_EQ(cut, c.expected) << Text::utf16Length(c.label);
        // The result may be shorter than the limit, as the 199 rows show, but never longer.
        EXPECT_LE(Text::utf16Length(cut), AssistantContextRefData::maxLabelLength);
    }
}

TEST(AssistantContextRefs, TheFirstSixDistinctReferencesAreKept) {
    using K = AssistantEntityKind;
    auto ref = [](K kind, std::int64_t id, std::string label = "l") {
        return AssistantContextRefData{kind, id, std::move(label), std::nullopt};
    };
    // The kind is part of the key, so photo 1 and album 1 are different. The repeated photo 1
    // takes up no place: video 5 is the seventh given but the sixth distinct, and is kept. Article
    // 6 is the seventh distinct one and is dropped.
    std::vector<AssistantContextRefData> refs{
        ref(K::photo, 1, "first"), ref(K::album, 1),  ref(K::photo, 1, "again"), ref(K::place, 2),
        ref(K::dream, 3),          ref(K::person, 4), ref(K::video, 5),          ref(K::article, 6)};
    std::vector<std::string> keys;
    for (const auto& kept : AssistantContextRefData::uniqueCapped(refs)) {
        keys.push_back(kept.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"photo:1", "album:1", "place:2", "dream:3", "person:4", "video:5"}));
    // Of two references with the same key the earlier stays, label included.
    EXPECT_EQ(AssistantContextRefData::uniqueCapped(refs).front().label, "first");
    EXPECT_TRUE(AssistantContextRefData::uniqueCapped({}).empty());
}

TEST(AssistantAttachmentLimitsTest, CountThenTypeThenSize) {
    using namespace AssistantAttachmentLimits;
    struct Case {
        const char* type;
        std::int64_t size;
        std::int64_t count;
        std::optional<Rejection> expected;
    };
    // The order of the checks shows where several fail at once: text/plain with four attachments
    // present is a count error, and with size -1 a type error. Types match without regard to case,
    // but a parameter such as q=1 is not accepted. A size of zero is refused like one that is too
    // large. The limits are inclusive: 10485760 is 10 times 1024 times 1024 and passes, one byte
    // more does not.
    const Case cases[] = {
        {"text/plain", 5, 4, Rejection::count()},
        {"image/png", 5, 4, Rejection::count()},
        {"image/png", 5, 3, std::nullopt},
        {"IMAGE/PNG", 5, 0, std::nullopt},
        {"Application/PDF", 5, 0, std::nullopt},
        {"image/png; q=1", 5, 0, Rejection::type()},
        {"image/heic", 5, 0, Rejection::type()},
        {"image/jpg", 5, 0, Rejection::type()},
        {"text/plain", -1, 0, Rejection::type()},
        {"image/gif", 0, 0, Rejection::size(maxImageBytes)},
        {"application/pdf", 0, 0, Rejection::size(maxPDFBytes)},
        {"image/jpeg", 10485760, 0, std::nullopt},
        {"image/webp", 10485761, 0, Rejection::size(10485760)},
        {"application/pdf", 20971520, 0, std::nullopt},
        {"application/pdf", 20971521, 0, Rejection::size(20971520)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rejection(c.type, c.size, c.count), c.expected)
            << c.type << " " << c.size << " " << c.count;
    }
    EXPECT_EQ(maxBytes("image/gif"), 10485760);
    EXPECT_EQ(maxBytes("text/plain"), std::nullopt);
    EXPECT_TRUE(isSupported("image/WEBP"));
    // A size rejection carries the limit it broke, which takes part in equality and, below, in the
    // hash.
    EXPECT_NE(Rejection::size(1), Rejection::size(2));
    std::hash<Rejection> hash;
    // A rejection that came out of the check hashes like one made by hand with the same limit, as
    // equal values must.
    EXPECT_EQ(hash(Rejection::size(10485760)), hash(*rejection("image/png", 0, 0)));
    EXPECT_NE(hash(Rejection::size(1)), hash(Rejection::size(2)));
    EXPECT_NE(hash(Rejection::count()), hash(Rejection::type()));
}

namespace {

// Writing and reading are each compared with the file on its own. Encoding and decoding in
// sequence would miss a mistake that both share, such as a misspelled key.
template <class T> void expectGoldenRoundTrip(const T& value, const char* name) {
    JSONValue written = JSONValue::encoding(value);
    EXPECT_EQ(written.compactJSONString(), golden(name)) << name;
    EXPECT_EQ(decoded<T>(parse(golden(name))), value) << name;
}

// Shared by the golden tests below, with each field filled so that a picture's whole set of
// members is written. Changing it means changing each golden file that holds a picture.
const AssistantEntityImage picture{"https://k.example/p/1/thumb.jpg", 640.0, 426.5, "LEHV6nWB2yk8", 90};

} // namespace

TEST(AssistantEntityPayloads, WritersMatchTheirGoldenFilesAndReadBack) {
    expectGoldenRoundTrip(picture, "assistant-entity-image.json");
    // The label contains curly quotation marks, so the file also fixes how text outside ASCII is
    // written.
    expectGoldenRoundTrip(
        AssistantContextRefData{AssistantEntityKind::generatedImage, 9, "Sunset “edit”", picture},
        "assistant-context-ref.json");
    // The two pictures differ, which shows that neither is written in place of the other. The
    // second has just a url.
    expectGoldenRoundTrip(PhotoEntity{12,
                                      "Harbour",
                                      picture,
                                      {"https://k.example/p/1/o.jpg", {}, {}, {}, {}},
                                      270,
                                      0,
                                      std::nullopt,
                                      1700000000.25,
                                      "Porto",
                                      41.14,
                                      -8.61},
                          "assistant-photo-entity.json");
    expectGoldenRoundTrip(AlbumEntity{3, "Porto", picture, 42, "shared", 1700000000.0, 1700086400.5, true},
                          "assistant-album-entity.json");
    expectGoldenRoundTrip(PlaceEntity{5, "Porto", "Norte", "Portugal", 17, 1600000000.0, 41.15, -8.61},
                          "assistant-place-entity.json");
    // Two members are absent here, so the file must lack their keys, and reading it must give
    // nullopt again.
    expectGoldenRoundTrip(DreamEntity{6, std::nullopt, "2024-05-01", "ready", std::nullopt, 8},
                          "assistant-dream-entity.json");
    expectGoldenRoundTrip(PersonEntity{7, "Ana", 120, "https://k.example/people/7.jpg"},
                          "assistant-person-entity.json");
    expectGoldenRoundTrip(GeneratedImageEntity{8, picture}, "assistant-generated-image-entity.json");
    expectGoldenRoundTrip(VideoEntity{9, "Ski", picture, 12.5, "pending", std::nullopt},
                          "assistant-video-entity.json");
    expectGoldenRoundTrip(
        ArticleEntity{10, "Three days", "published", 3, "Porto", std::nullopt, {"en", "pt"}, 1.5},
        "assistant-article-entity.json");
}

namespace {

// The document read as T and written back.
template <class T> std::string rewritten(const std::string& document) {
    return JSONValue::encoding(decoded<T>(JSONValue::fromJSONData(document))).compactJSONString();
}

struct RoundTrip {
    // Names the record in the failure trace; it does not choose the type, which rewrite does.
    const char* record;
    std::string document;
    std::function<std::string(const std::string&)> rewrite;
};

} // namespace

// What is stored and what the service reads back is what was read: each record's sample
// documents (keys in the writer's sorted order) come back byte for byte.
TEST(AssistantRecordRoundTrip, EachSampleDocumentIsWrittenBackByteForByte) {
    // A document returns unchanged just when it already has the written form: sorted keys, no
    // absent members, and defaults spelled out. {\"id\":7} alone would come back longer, with
    // name, owned, photoCount and visibility, so the sparse album row lists them. Message metadata
    // has no required member, so {} comes back as {}.
    const RoundTrip rows[] = {
        {"album", golden("assistant-album-entity.json"), rewritten<AlbumEntity>},
        {"album", R"({"id":7,"name":"#7","owned":false,"photoCount":0,"visibility":"private"})",
         rewritten<AlbumEntity>},
        {"album", R"({"id":-2,"name":" ","owned":false,"photoCount":0,"visibility":"private"})",
         rewritten<AlbumEntity>},
        {"article", golden("assistant-article-entity.json"), rewritten<ArticleEntity>},
        {"article", R"({"albumId":0,"albumName":"","id":4,"languages":[],"status":"draft","title":"#4"})",
         rewritten<ArticleEntity>},
        {"context ref", golden("assistant-context-ref.json"), rewritten<AssistantContextRefData>},
        {"context ref", R"({"id":4,"kind":"album","label":""})", rewritten<AssistantContextRefData>},
        {"dream", golden("assistant-dream-entity.json"), rewritten<DreamEntity>},
        {"dream",
         R"({"cover":{"url":"https://k.example/d.jpg"},"date":"","id":2,"photoCount":0,"status":"pending","title":"Dunes"})",
         rewritten<DreamEntity>},
        {"photo", golden("assistant-photo-entity.json"), rewritten<PhotoEntity>},
        {"person", golden("assistant-person-entity.json"), rewritten<PersonEntity>},
        {"person", R"({"id":7,"photoCount":0})", rewritten<PersonEntity>},
        {"place", golden("assistant-place-entity.json"), rewritten<PlaceEntity>},
        {"place", R"({"city":"","country":"","id":1,"photoCount":0})", rewritten<PlaceEntity>},
        {"entity image", golden("assistant-entity-image.json"), rewritten<AssistantEntityImage>},
        {"entity image", R"({"url":"https://k.example/a/b.jpg"})", rewritten<AssistantEntityImage>},
        {"generated image", golden("assistant-generated-image-entity.json"), rewritten<GeneratedImageEntity>},
        {"message metadata",
         R"({"chatId":"c1","createdAt":1700000000000.5,"creditsRemaining":12,"mode":"chat","model":"gpt-5.5"})",
         rewritten<AssistantMessageMetadata>},
        {"message metadata", "{}", rewritten<AssistantMessageMetadata>},
        {"question answer", R"({"choices":["Porto","Lisbon"],"questionId":"q1","text":""})",
         rewritten<AssistantQuestionAnswer>},
        {"question answers",
         R"({"answers":[{"choices":[],"questionId":"q2","text":"at dusk"}],"status":"answered","toolCallId":"t1"})",
         rewritten<AssistantQuestionAnswers>},
        {"question answers", R"({"answers":[],"status":"skipped","toolCallId":"t2"})",
         rewritten<AssistantQuestionAnswers>},
        {"video", golden("assistant-video-entity.json"), rewritten<VideoEntity>},
        {"video", R"({"createdAt":1700000000.25,"id":3,"status":"completed","title":"#3"})",
         rewritten<VideoEntity>},
    };
    for (const RoundTrip& row : rows) {
        // The trace is tied to this pass of the loop and adds the record and its document to any
        // failure. Several rows share a record name, so the document is needed to tell them apart.
        SCOPED_TRACE(std::string(row.record) + ": " + row.document);
        EXPECT_EQ(row.rewrite(row.document), row.document);
    }
}
