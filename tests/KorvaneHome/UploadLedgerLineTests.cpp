/*
 * Checks the text form of upload ledger lines in both directions, and how an API host and an
 * account id become a ledger scope. Two fixed entries are written and compared with a stored file,
 * then read back. A small JSON object, edited once per case, is turned into text and parsed to see
 * which kind of line it is taken for. Runs of several lines then check trimming, torn tails and
 * byte repair. No test keeps a file or a ledger object open, so the tests can run in any order.
 */
#include "GoldenFiles.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadLedgerLine.h"
#include "testing/FileContents.h"

#include <functional>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::golden;
using korvane::testing::readText;

namespace {

// Fixed, because the written lines are compared byte for byte and a clock reading would differ on
// each run.
const std::string at = "2024-06-01T08:00:00.250Z";
const std::string scope = "https://api.example.com#7";

UploadLedgerEntry fullEntry() {
    // Mixes characters that a JSON writer may treat differently: a two-byte letter, the line
    // separator U+2028 and a control character. The hex escape ends at the dot, which is no hex
    // digit.
    const std::string name = "IMG_0001 \u00e9\u2028\x01.CR3";
    // The path adds a quote, a backslash and a tab. The modification time works out to about
    // 1717171717123.4568 ms, so its fraction has to survive writing and reading. The image id is
    // 2^53 - 1, the largest the reading rules below accept.
    return {scope,
            "/home/ana/Photos/Trip \"2024\"\\day\t1/" + name,
            25165824,
            1717171717.0 * 1000.0 + 123456789.0 / 1e6,
            name,
            "2024-05-31T16:08:37",
            9007199254740991,
            UploadAcknowledgement::server,
            UploadLedgerSource::upload,
            at};
}

UploadLedgerEntry plainEntry() {
    // The opposite extreme: size 0 is a valid size, the time is a whole number of milliseconds,
    // and the capture time and image id are absent.
    return {scope,
            "/home/ana/Photos/IMG_0002.JPG",
            0,
            1717171717000,
            "IMG_0002.JPG",
            std::nullopt,
            std::nullopt,
            UploadAcknowledgement::transfer,
            UploadLedgerSource::upload,
            at};
}

TEST(UploadLedgerLine, WritesTheInterchangeFormatByteForByte) {
    const std::string written = UploadLedgerLine::headerLine("5f0c6a1e-9b2d-4c3e-8f4a-1b2c3d4e5f60") +
                                UploadLedgerLine::entryLine(fullEntry()) +
                                UploadLedgerLine::entryLine(plainEntry()) +
                                UploadLedgerLine::removalLine(scope, "/home/ana/Photos/IMG_0003.JPG", at);
    // Key order, number formatting and escaping all count here, so changing any of them in the
    // writer fails this comparison even when the lines still parse to equal values.
    EXPECT_EQ(written, golden("upload-ledger.lines.jsonl"));
}

TEST(UploadLedgerLine, WrittenLinesReadBackEqual) {
    for (const auto& entry : {fullEntry(), plainEntry()}) {
        std::string line = UploadLedgerLine::entryLine(entry);
        // entryLine ends its text with a line feed, and parse is handed the line alone.
        line.pop_back();
        // parse returns an optional, and an empty optional never equals a value, so a line that
        // fails to parse fails here too.
        EXPECT_EQ(UploadLedgerLine::parse(line), UploadLedgerLine{entry}) << line;
    }
    // An empty capture time is no capture time: left out, and absent when read back.
    auto entry = plainEntry();
    entry.capturedAt = "";
    std::string line = UploadLedgerLine::entryLine(entry);
    EXPECT_EQ(line.find("capturedAt"), std::string::npos);
    line.pop_back();
    // Compared with a fresh plainEntry(), not with entry: entry holds an empty string, which is
    // not equal to the absent value that reading gives.
    EXPECT_EQ(UploadLedgerLine::parse(line), UploadLedgerLine{plainEntry()});
}

enum class Kind { invalid, header, entry, removed, foreign };

// Turns a parse result into a value that is easy to compare. An empty optional is an invalid line;
// otherwise the held alternative decides. The last branch takes whatever the earlier ones do not
// name, so an alternative added to the variant would be reported as foreign until it gets a
// branch.
Kind kindOf(const std::optional<UploadLedgerLine>& line) {
    if (!line) {
        return Kind::invalid;
    }
    return std::visit(
        [](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, UploadLedgerLine::Header>) {
                return Kind::header;
            } else if constexpr (std::is_same_v<V, UploadLedgerEntry>) {
                return Kind::entry;
            } else if constexpr (std::is_same_v<V, UploadLedgerLine::Removed>) {
                return Kind::removed;
            } else {
                return Kind::foreign;
            }
        },
        line->value);
}

// The smallest complete entry: the optional capturedAt and imageId are left out. Each call builds
// a new object, so one case's edit cannot reach the next.
OrderedJSON::Object entryObject() {
    return OrderedJSON::Object{{"v", 1},         {"scope", "s#1"}, {"path", "/p"},      {"size", 3},
                               {"mtimeMs", 1.5}, {"name", "p"},    {"ack", "transfer"}, {"source", "upload"},
                               {"at", "t"}};
}

struct ReadCase {
    const char* what;
    std::function<void(OrderedJSON::Object&)> change;
    Kind expected;
};

TEST(UploadLedgerLine, ReadsEachKindByTheRulesInOrder) {
    const auto set = [](const char* key, OrderedJSON value) {
        // Captures by copy, because the returned function runs after this call's parameters are
        // gone. The key is a bare pointer, so it must be a string literal or live as long.
        return [=](OrderedJSON::Object& o) { o.setValue(key, value); };
    };
    const auto drop = [](const char* key) { return [=](OrderedJSON::Object& o) { o.removeValue(key); }; };
    // Replaces the whole object, so none of the base entry's keys remain to influence the result.
    const auto only = [](OrderedJSON::Object object) { return [=](OrderedJSON::Object& o) { o = object; }; };
    // The cases fix the order of the rules. A v above 1 makes a line foreign whatever else it
    // holds. Then a non-empty ledger makes a header, then removed being exactly true makes a
    // removal, and only then are the entry's keys judged. An optional key may be missing, but one
    // that is present with a bad value, null included, spoils the line. Image ids run from 1 to
    // 2^53 - 1, since from 2^53 on a double no longer tells neighbouring integers apart.
    const std::vector<ReadCase> cases{
        {"complete entry", [](auto&) {}, Kind::entry},
        {"v 2", set("v", 2), Kind::foreign},
        {"v 1.5", set("v", 1.5), Kind::foreign},
        {"v 2 without anything else", only({{"v", 2}}), Kind::foreign},
        {"v 0", set("v", 0), Kind::invalid},
        {"v \"1\"", set("v", "1"), Kind::invalid},
        {"v missing", drop("v"), Kind::invalid},
        {"v 1e400 (not finite)", set("v", OrderedJSON::parse("1e400")), Kind::invalid},
        {"header", only({{"v", 1}, {"ledger", "g"}}), Kind::header},
        {"header wins over entry keys", set("ledger", "g"), Kind::header},
        {"empty ledger is no header", set("ledger", ""), Kind::entry},
        {"empty ledger and nothing else", only({{"v", 1}, {"ledger", ""}}), Kind::invalid},
        {"removal", only({{"v", 1}, {"scope", "s#1"}, {"path", "/p"}, {"removed", true}}), Kind::removed},
        {"removal looks at nothing else", set("removed", true), Kind::removed},
        {"removed false", set("removed", false), Kind::entry},
        {"removed as text with entry keys", set("removed", "true"), Kind::entry},
        {"removed as text alone", only({{"v", 1}, {"scope", "s#1"}, {"path", "/p"}, {"removed", "true"}}),
         Kind::invalid},
        {"empty scope", set("scope", ""), Kind::invalid},
        {"path missing", drop("path"), Kind::invalid},
        {"negative size", set("size", -1), Kind::invalid},
        {"size as text", set("size", "3"), Kind::invalid},
        {"mtimeMs missing", drop("mtimeMs"), Kind::invalid},
        {"empty name", set("name", ""), Kind::invalid},
        {"other ack", set("ack", "done"), Kind::invalid},
        {"other source", set("source", "cli"), Kind::invalid},
        {"source remote", set("source", "remote"), Kind::entry},
        {"at missing", drop("at"), Kind::invalid},
        {"at of another type", set("at", 5), Kind::invalid},
        {"capturedAt", set("capturedAt", "2024"), Kind::entry},
        {"empty capturedAt", set("capturedAt", ""), Kind::invalid},
        {"capturedAt null", set("capturedAt", nullptr), Kind::invalid},
        {"imageId 9007199254740991", set("imageId", 9007199254740991.0), Kind::entry},
        {"imageId 9007199254740992", set("imageId", 9007199254740992.0), Kind::invalid},
        {"imageId 0", set("imageId", 0), Kind::invalid},
        {"imageId 1.5", set("imageId", 1.5), Kind::invalid},
        {"imageId null", set("imageId", nullptr), Kind::invalid},
        {"unknown keys are ignored", set("extra", OrderedJSON::Array{1}), Kind::entry},
    };
    for (const auto& c : cases) {
        auto object = entryObject();
        c.change(object);
        const std::string text = OrderedJSON::text(OrderedJSON(object), 0);
        EXPECT_EQ(kindOf(UploadLedgerLine::parse(text)), c.expected) << c.what << ": " << text;
    }
    // Valid JSON that is no object, and text that is not JSON. The v of 2 followed by a stray x
    // shows that a line must parse whole before it can count as foreign.
    for (const char* text : {"[1]", "1", "\"v\"", "{\"v\":1", "{\"v\":2} x", "", "nul"}) {
        EXPECT_EQ(kindOf(UploadLedgerLine::parse(text)), Kind::invalid) << text;
    }
}

TEST(UploadLedgerLine, ForeignLinesAreKeptAsTheirTrimmedText) {
    const auto run = UploadLedgerLine::parseRun(" {\"v\":2, \"new\":[1,2]}\t\r\n");
    ASSERT_EQ(run.lines.size(), 1u);
    // The space after the comma is still there: the text is kept as it came, not written anew from
    // the parsed value.
    EXPECT_EQ(run.lines[0], (UploadLedgerLine{UploadLedgerLine::Foreign{"{\"v\":2, \"new\":[1,2]}"}}));
}

TEST(UploadLedgerLine, RunsReadOnlyWholeLinesTrimmedTheWayTheOtherProgramTrims) {
    const std::string entry = OrderedJSON::text(OrderedJSON(entryObject()), 0);
    const std::string bom = "\uFEFF";
    const std::string nel = "\u0085";
    const std::string text = bom + entry + bom + "\n" + // U+FEFF is white space to both programs
                             entry + nel + "\n" +       // U+0085 is not
                             "\r\n \u3000 \n\n" +       // blank lines are no lines
                             entry + "\r\n" + entry.substr(0, 10);
    const auto run = UploadLedgerLine::parseRun(text);
    // Six line feeds give three lines: the three blank lines vanish, while the invalid one keeps
    // its place as an empty optional.
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(kindOf(run.lines[0]), Kind::entry);
    EXPECT_EQ(kindOf(run.lines[1]), Kind::invalid);
    EXPECT_EQ(kindOf(run.lines[2]), Kind::entry);
    // The torn tail waits for its line feed.
    EXPECT_EQ(run.consumed, text.size() - 10);
    // Even a complete entry is not taken without its line feed, and consumed stays 0, so a caller
    // can offer the same bytes again once more have arrived.
    EXPECT_EQ(UploadLedgerLine::parseRun(entry).consumed, 0u);
    EXPECT_TRUE(UploadLedgerLine::parseRun(entry).lines.empty());
}

TEST(UploadLedgerLine, IllFormedBytesAreRepairedBeforeReading) {
    auto object = entryObject();
    // The literal is split because b is a hex digit and would otherwise join the escape. The byte
    // 0xFF never occurs in UTF-8, and it comes back as a single U+FFFD.
    object.setValue("name", "a\xff"
                            "b");
    const auto run = UploadLedgerLine::parseRun(OrderedJSON::text(OrderedJSON(object), 0) + "\n");
    ASSERT_EQ(run.lines.size(), 1u);
    ASSERT_EQ(kindOf(run.lines[0]), Kind::entry);
    EXPECT_EQ(std::get<UploadLedgerEntry>(run.lines[0]->value).name, "a\uFFFD"
                                                                     "b");
}

TEST(UploadLedgerLine, OnlyAHeaderEndingWithinTheFirst256BytesNamesTheGeneration) {
    // {"v":1,"ledger":"<g>"} plus the line feed is 20 bytes more than the generation.
    const auto header = [](std::size_t lineLength) {
        // lineLength must be at least 20, as the unsigned subtraction would wrap around below
        // that.
        return UploadLedgerLine::headerLine(std::string(lineLength - 20, 'g'));
    };
    ASSERT_EQ(header(256).size(), 256u);
    // 256 - 20 leaves a generation of 236 letters. With 257 the line feed is the first byte
    // outside the limit, so a well-formed header names nothing.
    EXPECT_EQ(UploadLedgerLine::generationOf(header(256) + "more"), std::string(236, 'g'));
    EXPECT_EQ(UploadLedgerLine::generationOf(header(257)), std::nullopt);
    EXPECT_EQ(UploadLedgerLine::generationOf("{\"v\":1,\"ledger\":\"g\"}"), std::nullopt) << "no line feed";
    EXPECT_EQ(UploadLedgerLine::generationOf("\n{\"v\":1,\"ledger\":\"g\"}\n"), std::nullopt) << "not first";
    EXPECT_EQ(UploadLedgerLine::generationOf(OrderedJSON::text(OrderedJSON(entryObject()), 0) + "\n"),
              std::nullopt);
}

TEST(UploadLedgerScope, IsTheOriginOfTheAPIHostAndTheAccount) {
    // Scheme and host are lowercased, and user info, path, query and fragment are dropped. A port
    // goes only when it is the default of its own scheme: 443 is dropped for https but kept for
    // http. Percent escapes are lowercased, not decoded, and IPv6 brackets stay.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"HTTPS://API.Example.COM:443/x", "7", "https://api.example.com#7"},
        {"http://h:80/", "a", "http://h#a"},
        {"http://h:443", "a", "http://h:443#a"},
        {"https://h:8443/api?q=1#f", "a", "https://h:8443#a"},
        {"https://user:secret@h", "a", "https://h#a"},
        {"http://[::1]:3000", "7", "http://[::1]:3000#7"},
        {"https://[::1]", "7", "https://[::1]#7"},
        {"https://h%2Dx", "7", "https://h%2dx#7"},
        {"\u00A0\uFEFF https://h\t", "\u3000 42 \n", "https://h#42"},
    };
    for (const auto& [host, account, expected] : cases) {
        EXPECT_EQ(UploadLedger::scope(host, account), expected) << host;
    }
}

TEST(UploadLedgerScope, RefusesWhatNamesNoAccountOfAnHTTPService) {
    const std::string badHost = "Upload ledger scope needs an http(s) API host, not ";
    // The message repeats the host as given, with its surrounding spaces. The host is judged
    // before the account, so when both are bad the host is the one named.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"ftp://h", "7", badHost + "ftp://h"},
        {"", "7", badHost},
        {"no url", "7", badHost + "no url"},
        {" api.example.com ", "7", badHost + " api.example.com "},
        {"https://", "7", badHost + "https://"},
        {"https://h", " \t", "Upload ledger scope needs an account id"},
        {"https://h", "", "Upload ledger scope needs an account id"},
        {"ftp://h", "", badHost + "ftp://h"},
        // U+0085 is not white space to the other program, so it names an account.
        {"https://h\u0085", "7", badHost + "https://h\u0085"},
    };
    for (const auto& [host, account, message] : cases) {
        try {
            UploadLedger::scope(host, account);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << host << " gave a scope";
        } catch (const UploadLedgerInvalidInput& error) {
            EXPECT_EQ(error.message(), message);
        }
    }
    // A blank account is refused above, but this character is not trimmed, so the id is not empty
    // and is kept unchanged.
    EXPECT_EQ(UploadLedger::scope("https://h", "\u0085"), "https://h#\u0085");
}

} // namespace
