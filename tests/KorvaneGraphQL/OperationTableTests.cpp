// One table of every operation the application sends; its rows live in OperationRows*.cpp, one
// file per area, and are joined here. A new operation joins by adding a row; the coverage test
// fails until it has one.

#include "KorvaneGraphQL/GraphQLDecodingError.h"
#include "KorvaneGraphQL/ResponseObject.h"
#include "KorvaneGraphQL/operations/OperationCatalog.h"
#include "OperationTable.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::KorvaneAPI;
using namespace korvane::KorvaneAPI::testing_table;

namespace {

const std::vector<OperationRow>& rows() {
    static const std::vector<OperationRow> all = [] {
        std::vector<OperationRow> out;
        for (auto area : {journeyRows, libraryRows, mapRows, assistantRows, accountRows}) {
            auto some = area();
            out.insert(out.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
        }
        return out;
    }();
    return all;
}
// JSON does not tell 5000000000 from 5e9; compare numbers by value, everything else exactly.
JSONValue numbersAsDoubles(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::int_:
        return JSONValue(*value.doubleValue());
    case JSONValue::Kind::array: {
        JSONValue::Array out;
        for (const auto& v : *value.arrayValue()) {
            out.push_back(numbersAsDoubles(v));
        }
        return out;
    }
    case JSONValue::Kind::object: {
        JSONValue::Object out;
        for (const auto& [k, v] : *value.objectValue()) {
            out.emplace(k, numbersAsDoubles(v));
        }
        return out;
    }
    default:
        return value;
    }
}

std::optional<std::string> normalized(const std::optional<std::string>& json) {
    if (!json) {
        return std::nullopt;
    }
    return numbersAsDoubles(JSONValue::fromJSONData(*json)).compactJSONString();
}

std::string decodedText(const std::string& answer, const SelectionSetType& root) {
    return numbersAsDoubles(decodeResponseData(JSONValue::fromJSONData(answer), root)->json())
        .compactJSONString();
}

// Every (path, position) of a member in the answer, as a list of steps to reach it.
struct MemberRef {
    std::string path;               // for the nullable list
    std::vector<std::string> steps; // keys and list positions from the root
};

void collectMembers(const JSONValue& value, std::string path, std::vector<std::string> steps,
                    std::vector<MemberRef>& out) {
    if (const auto* object = value.objectValue()) {
        for (const auto& [key, member] : *object) {
            auto memberPath = path.empty() ? key : path + "." + key;
            auto memberSteps = steps;
            memberSteps.push_back(key);
            out.push_back({memberPath, memberSteps});
            collectMembers(member, memberPath, memberSteps, out);
        }
    } else if (const auto* array = value.arrayValue()) {
        for (std::size_t i = 0; i < array->size(); ++i) {
            auto elementSteps = steps;
            elementSteps.push_back("#" + std::to_string(i));
            collectMembers((*array)[i], path, elementSteps, out);
        }
    }
}

// The answer with the member at the steps removed, or set to null.
JSONValue changed(const JSONValue& value, const std::vector<std::string>& steps, std::size_t at,
                  bool remove) {
    if (const auto* object = value.objectValue()) {
        auto copy = *object;
        auto it = copy.find(steps[at]);
        if (at + 1 == steps.size()) {
            if (remove) {
                copy.erase(it);
            } else {
                it->second = JSONValue(nullptr);
            }
        } else {
            it->second = changed(it->second, steps, at + 1, remove);
        }
        return copy;
    }
    auto copy = *value.arrayValue();
    auto index = std::stoul(steps[at].substr(1));
    copy[index] = changed(copy[index], steps, at + 1, remove);
    return copy;
}

class OperationTable : public testing::TestWithParam<std::size_t> {};

TEST_P(OperationTable, SendsExactTextAndVariablesAndDecodesOnlyCompleteAnswers) {
    const auto& row = rows()[GetParam()];
    SCOPED_TRACE(row.typeName);

    for (const auto& v : row.variables) {
        Sent sent = v.build();
        EXPECT_EQ(sent.operationName, row.operationName);
        EXPECT_EQ(sent.kind, row.kind);
        EXPECT_EQ(sent.queryText, row.queryText);
        EXPECT_EQ(normalized(sent.variables), normalized(v.expected));
    }

    const auto& root = row.data();
    for (const auto* answer : {&row.maximal, &row.minimal}) {
        auto expected = numbersAsDoubles(JSONValue::fromJSONData(*answer)).compactJSONString();
        EXPECT_NO_THROW(EXPECT_EQ(decodedText(*answer, root), expected)) << *answer;
    }

    // Every field of the maximal answer that may not be null is refused when it is missing or
    // null; every field that may be null still decodes both ways.
    auto maximal = JSONValue::fromJSONData(row.maximal);
    std::vector<MemberRef> members;
    collectMembers(maximal, "", {}, members);
    std::set<std::string> seenNullable;
    for (const auto& member : members) {
        bool mayBeNull = row.nullable.count(member.path) > 0;
        if (mayBeNull) {
            seenNullable.insert(member.path);
        }
        for (bool remove : {true, false}) {
            auto answer = changed(maximal, member.steps, 0, remove);
            SCOPED_TRACE(member.path + (remove ? " removed" : " null"));
            if (mayBeNull) {
                EXPECT_NO_THROW(decodeResponseData(answer, root));
            } else {
                try {
                    decodeResponseData(answer, root);
                    ADD_FAILURE() << "the answer was not refused";
                } catch (const GraphQLDecodingError& e) {
                    EXPECT_EQ(e.kind(), remove ? GraphQLDecodingError::Kind::missingValue
                                               : GraphQLDecodingError::Kind::unexpectedNull);
                }
            }
        }
    }
    // The row's own list stays honest: each nullable path is a field of the maximal answer.
    EXPECT_EQ(seenNullable, row.nullable);

    if (row.reads) {
        EXPECT_NO_THROW(row.reads(row.maximal));
    }
}

INSTANTIATE_TEST_SUITE_P(AllOperations, OperationTable, testing::Range<std::size_t>(0, rows().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return rows()[info.param].typeName;
                         });

TEST(OperationTableCoverage, EveryGeneratedOperationHasItsRow) {
    std::set<std::string> inTable;
    for (const auto& row : rows()) {
        inTable.insert(row.typeName);
    }
    std::set<std::string> generated;
    for (const auto& entry : allOperations()) {
        generated.insert(std::string(entry.typeName));
        auto row = std::find_if(rows().begin(), rows().end(),
                                [&](const auto& r) { return r.typeName == entry.typeName; });
        if (row == rows().end()) {
            continue;
        }
        EXPECT_EQ(entry.operationName, row->operationName);
        EXPECT_EQ(entry.document().queryText(), row->queryText);
        EXPECT_EQ(&entry.data(), &row->data());
    }
    EXPECT_EQ(generated, inTable);
    // One operation for each document the application sends, and no more.
    EXPECT_EQ(allOperations().size(), 59u);
}

} // namespace
