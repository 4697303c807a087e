/*
 * Exercises RecordCoding::FieldTable, which describes a record once as a chain of keys and member
 * pointers and uses that list for both decoding and encoding. The kind of each entry decides what
 * a missing key means when read and whether an empty value is written. Members are read in chain
 * order, which settles the error reported when several are wrong, while the output is sorted by
 * key whatever the chain. The later tests extend the chain with a shared fragment and with an
 * entry type defined here.
 */
#include "KorvaneCore/json/RecordCoding.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Has a member for each kind of entry the table offers. The defaulted comparison covers all
// members, so a test on a whole record also notices one that was left unread.
struct Sample {
    std::string name;
    std::optional<std::int64_t> size;
    bool shared = false;
    std::optional<std::string> note;
    std::vector<std::string> tags;

    bool operator==(const Sample&) const = default;
};

// The order of this chain is the order of reading, and the error cases below depend on it: name,
// then size, shared, note and tags.
const auto sampleFields = RecordCoding::FieldTable<Sample>("Sample")
                              .required("name", &Sample::name)
                              .optional("size", &Sample::size)
                              .defaulted("shared", &Sample::shared, false)
                              .nullable("note", &Sample::note)
                              .required("tags", &Sample::tags);

Sample decodeSample(std::string_view text) {
    return sampleFields.decode(JSONValue::fromJSONData(text));
}

std::string encodeSample(const Sample& sample) {
    return sampleFields.encode(sample).compactJSONString();
}

} // namespace

TEST(RecordFieldTable, ReadsAndWritesBackEachDocumentByteForByte) {
    // The writer sorts keys, as JSONValue::Object does: documents are given in that order.
    const char* documents[] = {
        R"({"name":"a.jpg","note":null,"shared":false,"size":12,"tags":[]})",
        R"({"name":"b.jpg","note":"kept","shared":true,"tags":["x","y"]})",
        R"({"name":"","note":null,"shared":false,"size":-1,"tags":[""]})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // Comparing text instead of records also catches a key that was added, dropped or written
        // as null in place of being left out. The second document has no size and must not gain
        // one.
        EXPECT_EQ(encodeSample(decodeSample(document)), document);
    }
}

TEST(RecordFieldTable, MissingMembersReadByTheirKind) {
    // A key the table does not list is skipped without an error.
    auto sample = decodeSample(R"({"name":"c.jpg","tags":[],"extra":{"ignored":true}})");
    EXPECT_EQ(sample, (Sample{"c.jpg", std::nullopt, false, std::nullopt, {}}));
    // An explicit null reads like a missing key for a defaulted member, giving false here.
    EXPECT_EQ(decodeSample(R"({"name":"c.jpg","tags":[],"shared":null,"size":null})").shared, false);
    // Absent optional members are left out, absent nullable ones written as null.
    EXPECT_EQ(encodeSample(sample), R"({"name":"c.jpg","note":null,"shared":false,"tags":[]})");
}

namespace {

// Members two records share, described once.
constexpr auto sizeAndNoteFields = [](auto table) {
    using R = typename decltype(table)::Record;
    // The table passes through by value and comes back extended, so the result must be returned
    // for the chain to go on. R is the record of whichever table is passed, which lets one
    // fragment serve unrelated types that have members of these names.
    return table.optional("size", &R::size).nullable("note", &R::note);
};

// A record that holds a member of a base as its own.
struct Sized {
    std::optional<std::int64_t> size;
};
// Because size is inherited, &Labelled::size has the type of a pointer to a member of Sized, and
// the table has to accept that for a Labelled record.
struct Labelled : Sized {
    std::string label;
    std::optional<std::string> note;
};

} // namespace

TEST(RecordFieldTable, AFragmentAddsItsMembersWhereItIsAppended) {
    // This chain reads note before shared, unlike sampleFields, yet both must give the same record
    // and the same text.
    const auto fromFragment = RecordCoding::FieldTable<Sample>("Sample")
                                  .required("name", &Sample::name)
                                  .append(sizeAndNoteFields)
                                  .defaulted("shared", &Sample::shared, false)
                                  .required("tags", &Sample::tags);
    const char* document = R"({"name":"a.jpg","note":"kept","shared":true,"size":12,"tags":["x"]})";
    EXPECT_EQ(fromFragment.decode(JSONValue::fromJSONData(document)), decodeSample(document));
    EXPECT_EQ(fromFragment.encode(decodeSample(document)).compactJSONString(), document);

    const auto labelledFields = RecordCoding::FieldTable<Labelled>("Labelled")
                                    .append(sizeAndNoteFields)
                                    .required("label", &Labelled::label);
    Labelled labelled;
    labelled.label = "l";
    labelled.size = 5;
    EXPECT_EQ(labelledFields.encode(labelled).compactJSONString(), R"({"label":"l","note":null,"size":5})");
    EXPECT_EQ(labelledFields.decode(JSONValue::fromJSONData(R"({"label":"m","note":"n"})")).note, "n");
    // The fragment's members are read before those after it.
    try {
        // The required label is missing as well, so the error names size only because the fragment
        // comes first in the chain.
        labelledFields.decode(JSONValue::fromJSONData(R"({"size":"x"})"));
        ADD_FAILURE() << "decoded";
    } catch (const JSONValue::DecodingError& error) {
        // rfind from position 0 tests for a prefix; the rest of the message is left open.
        EXPECT_EQ(error.message().rfind("Key \"size\": ", 0), 0u) << error.message();
    }
}

TEST(RecordFieldTable, ReportsTheFirstMemberThatDoesNotFit) {
    struct Case {
        const char* document;
        const char* message;
    };
    // Several documents have two faults to pin the order. In the fourth both name and size are
    // wrong and name is reported; in the fifth size is wrong and tags is missing, and size comes
    // first. A null for a required member reads as a missing one.
    const Case cases[] = {
        {R"([1])", "Expected to decode Sample from an object"},
        {R"({"tags":[]})", "No value associated with key \"name\""},
        {R"({"name":null,"tags":[]})", "No value associated with key \"name\""},
        {R"({"name":1,"size":"x"})", "Key \"name\": Expected to decode String"},
        {R"({"name":"d","size":"x"})", "Key \"size\": "},
        {R"({"name":"d","tags":[3]})", "Key \"tags\": "},
    };
    for (const auto& [document, message] : cases) {
        SCOPED_TRACE(document);
        try {
            decodeSample(document);
            // Reached only when decoding did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const JSONValue::DecodingError& error) {
            EXPECT_EQ(error.message().rfind(message, 0), 0u) << error.message();
        }
    }
}

namespace {

// A member of a kind of the test's own: a count written as text, read back from it.
struct CountAsText {
    // A view that does not own its text: the key must outlive the table, as the string literal
    // used below does.
    std::string_view key;
    std::optional<std::int64_t> Sample::*field;

    // Assigns in both cases, so a missing key clears whatever the record held before.
    void read(const JSONValue::Object& members, Sample& record) const {
        const auto text = RecordCoding::optional<std::string>(members, key);
        record.*field = text ? std::optional<std::int64_t>(std::stoll(*text)) : std::nullopt;
    }
    // Writes nothing for an empty count, which leaves the key out instead of giving null.
    template <class Writer> void write(Writer& writer, const Sample& record) const {
        if (record.*field) {
            writer.put(key, std::to_string(*(record.*field)));
        }
    }
};

// The table lists two of the five members, so shared, note and tags keep their initial values on
// reading and are not written.
const auto textSizeFields = RecordCoding::FieldTable<Sample>("Sample")
                                .required("name", &Sample::name)
                                .member(CountAsText{"size", &Sample::size});

} // namespace

TEST(RecordFieldTable, MembersOfTheirOwnKindReadAndWriteInListOrder) {
    const JSONValue document = JSONValue::fromJSONData(R"({"name":"e.jpg","size":"42"})");
    const Sample sample = textSizeFields.decode(document);
    EXPECT_EQ(sample.size, 42);
    EXPECT_EQ(textSizeFields.encode(sample).compactJSONString(), R"({"name":"e.jpg","size":"42"})");
    // Read from members a caller found itself: the same record, and no object check of the table's.
    EXPECT_EQ(textSizeFields.read(*document.objectValue()), sample);
    EXPECT_EQ(
        textSizeFields.encode(Sample{"f.jpg", std::nullopt, false, std::nullopt, {}}).compactJSONString(),
        R"({"name":"f.jpg"})");
}
