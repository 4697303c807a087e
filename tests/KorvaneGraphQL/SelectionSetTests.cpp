/*
 * Decodes JSON answers written in the tests through the queries' decodeData and checks what the
 * typed accessors, fragments and union casts return, or which GraphQLDecodingError is thrown. No
 * request is sent: text becomes a JSONValue and decodeData takes it from there. The later tests
 * need no answer and look at the operations themselves: the variables they carry, how they compare
 * and the selection sets they describe. For those, argumentsOf and argumentText turn stored
 * arguments back into text, so that expectations can be written as plain strings.
 */
#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopJourneysQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopPhotoMapPhotosQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileLibraryQuery.h"
#include "KorvaneGraphQL/operations/queries/ImagesQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyMediaQuery.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::KorvaneAPI;

namespace {

JSONValue parse(const char* text) {
    return JSONValue::fromJSONData(text);
}

// The journey id is 2^32 + 5, so a read cut to 32 bits would give 5. The nulls, the empty preview
// list and the filled objects beside them let one answer cover both outcomes of an optional field.
const char* journeysAnswer =
    R"({"me":{"__typename":"User","id":7,"journeys":{"__typename":"JourneyConnection",
  "edges":[{"__typename":"Journey","id":4294967301,"name":"Ring road","description":"","permission":"unlisted",
    "status":"collecting","isSecret":false,"isOwner":true,"imageCount":2,"videoCount":0,"dateFrom":1690000000.5,
    "dateTo":null,"timezone":null,"coverImage":null,
    "aiCoverImage":{"__typename":"AiChatMessage","id":9,"resultUrl":"r","resultBlurhash":null,"resultWidth":null,
                    "resultHeight":null},
    "previewImages":[],"places":{"__typename":"NominatimGeoResult","edges":[
      {"__typename":"NominatimGeo","id":3,"city":"Vik","state":"South","country":"Iceland"}]}}],
  "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":1,"totalPages":1,"hasNextPage":false}}}})";

// Reads one journey twice, through the edge's own accessors and through the fragment spread on it,
// and expects both to agree.
TEST(SelectionSets, SpreadFragmentIsReadDirectlyAndThroughItsContainer) {
    auto data = DesktopJourneysQuery::decodeData(parse(journeysAnswer));
    EXPECT_EQ(data.me().id(), 7);
    auto edges = data.me().journeys().edges();
    // Asserted rather than expected, because edges[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(edges.size(), 1u);
    const auto& edge = edges[0];
    DesktopJourneyCard card = edge.fragments().desktopJourneyCard();

    EXPECT_EQ(edge.id(), 4294967301); // beyond 32 bits, read whole
    EXPECT_EQ(card.id(), edge.id());
    EXPECT_EQ(edge.typename_(), "Journey");
    EXPECT_EQ(card.name(), "Ring road");
    EXPECT_EQ(card.status(), JourneyStatus::collecting);
    // An enum value with no matching case does not fail the decode: isKnown is false and rawValue
    // still gives the text. "collecting" has a case and compares equal to it.
    EXPECT_FALSE(card.permission().isKnown());
    EXPECT_EQ(card.permission().rawValue(), "unlisted");
    // The half second is exact in binary floating point, so plain equality is enough here.
    EXPECT_EQ(edge.dateFrom(), 1690000000.5);
    EXPECT_FALSE(edge.dateTo());
    EXPECT_FALSE(edge.coverImage());
    ASSERT_TRUE(edge.aiCoverImage());
    EXPECT_EQ(edge.aiCoverImage()->resultUrl(), "r");
    EXPECT_FALSE(edge.aiCoverImage()->resultWidth());
    EXPECT_TRUE(edge.previewImages().empty());
    EXPECT_EQ(edge.places().edges().at(0).country(), "Iceland");
    EXPECT_FALSE(data.me().journeys().pageInfo().hasNextPage());

    // The card, the edge and a second decode of the same answer are views of equal data.
    EXPECT_EQ(card.responseObject(), edge.responseObject());
    auto again = DesktopJourneysQuery::decodeData(parse(journeysAnswer));
    // The second answer comes from its own parse, so equality has to rest on content and not on
    // shared storage. Equal views must also hash alike, or lookups in hashed containers would miss
    // them.
    EXPECT_EQ(again.me().journeys().edges()[0], edge);
    EXPECT_EQ(again.me().journeys().edges()[0].hashValue(), edge.hashValue());
    EXPECT_NE(data.me().journeys().pageInfo(), edge);
}

// The object's __typename decides which cast gives a value. "Dream" matches neither member and
// carries only an id, yet the whole answer must still decode, with both casts empty and the type
// name kept.
TEST(SelectionSets, UnionEdgesOfferOnlyTheirOwnMember) {
    auto data = JourneyMediaQuery::decodeData(parse(R"({"me":{"__typename":"User","id":1,"journey":{
      "__typename":"Journey","id":42,"imageCount":1,"videoCount":1,"media":{"__typename":"JourneyMediaConnection",
      "edges":[
        {"__typename":"Video","id":77,"title":"Falls","thumbnailUrl":null,"blurhash":null,"durationSeconds":12.5,
         "width":null,"height":null,"recordedAt":null},
        {"__typename":"Image","id":66,"filename":"a.jpg","thumbnailUrl":"t","thumbnailWidth":null,"thumbnailHeight":null,
         "width":6000,"height":4000,"blurhash":null,"capturedAt":null,"rotation":90},
        {"__typename":"Dream","id":5}],
      "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":50,"totalCount":3,"totalPages":1,"hasNextPage":false,
                  "hasPreviousPage":false}}}}})"));
    // The journey is optional and is dereferenced on the next line, so the test has to stop here
    // if it is empty.
    ASSERT_TRUE(data.me().journey());
    auto edges = data.me().journey()->media().edges();
    ASSERT_EQ(edges.size(), 3u);
    ASSERT_TRUE(edges[0].asVideo());
    EXPECT_FALSE(edges[0].asImage());
    EXPECT_EQ(edges[0].asVideo()->title(), "Falls");
    EXPECT_EQ(edges[0].asVideo()->durationSeconds(), 12.5);
    ASSERT_TRUE(edges[1].asImage());
    EXPECT_FALSE(edges[1].asVideo());
    EXPECT_EQ(edges[1].asImage()->id(), 66);
    EXPECT_EQ(edges[1].asImage()->rotation(), 90);
    EXPECT_FALSE(edges[2].asImage());
    EXPECT_FALSE(edges[2].asVideo());
    EXPECT_EQ(edges[2].typename_(), "Dream");

    // A member's own non-null fields are only required of objects of that member.
    EXPECT_THROW(JourneyMediaQuery::decodeData(parse(R"({"me":{"__typename":"User","id":1,"journey":{
      "__typename":"Journey","id":42,"imageCount":1,"videoCount":0,"media":{"__typename":"JourneyMediaConnection",
      "edges":[{"__typename":"Image","id":66,"filename":"a.jpg"}],
      "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":50,"totalCount":1,"totalPages":1,"hasNextPage":false,
                  "hasPreviousPage":false}}}}})")),
                 GraphQLDecodingError);
}

TEST(SelectionSets, RefusalsSayWhatWasWrongAndWhere) {
    // What the caught error must report. value and expected are filled for a value that was
    // present but of the wrong sort; for a null or missing field they stay empty and only the path
    // says where.
    struct Case {
        GraphQLDecodingError::Kind kind;
        std::vector<std::string> path;
        std::optional<JSONValue> value;
        std::string expected;
    };
    // Puts the given fields after a run of valid ones, so that they alone can cause the refusal.
    // The two closing braces end "me" and the answer, so the argument must close only objects it
    // opens itself.
    auto user = [](const char* fields) {
        return std::string(
                   R"({"me":{"__typename":"User","id":1,"name":"n","email":"e","avatar":"a","slug":"s",)") +
               fields + "}}";
    };
    // Null and absent are told apart: {"me":null} is unexpectedNull and {} is missingValue, both
    // at path "me". Text "1" is not taken as a Float, nor the number 7 as a String. memory may be
    // null, but once it is an object its content is required, which gives a path of three steps.
    std::vector<std::pair<std::string, Case>> cases = {
        {R"({"me":null})", {GraphQLDecodingError::Kind::unexpectedNull, {"me"}, std::nullopt, ""}},
        {R"({})", {GraphQLDecodingError::Kind::missingValue, {"me"}, std::nullopt, ""}},
        {user(R"("storageUsedBytes":"1","storageQuotaBytes":2,"tier":"t","memory":null)"),
         {GraphQLDecodingError::Kind::couldNotConvert, {"me", "storageUsedBytes"}, JSONValue("1"), "Float"}},
        {user(R"("storageUsedBytes":1,"storageQuotaBytes":2,"tier":7,"memory":null)"),
         {GraphQLDecodingError::Kind::couldNotConvert, {"me", "tier"}, JSONValue(7), "String"}},
        {user(R"("storageUsedBytes":1,"storageQuotaBytes":2,"tier":"t","memory":"none")"),
         {GraphQLDecodingError::Kind::wrongType, {"me", "memory"}, JSONValue("none"), "an object"}},
        {user(
             R"("storageUsedBytes":1,"storageQuotaBytes":2,"tier":"t","memory":{"__typename":"UserMemory","generatedAt":1})"),
         {GraphQLDecodingError::Kind::missingValue, {"me", "memory", "content"}, std::nullopt, ""}},
    };
    for (const auto& [answer, c] : cases) {
        SCOPED_TRACE(answer);
        // The error's fields are inspected, so it is caught here instead of by EXPECT_THROW.
        // ADD_FAILURE is reached only when decodeData returns normally.
        try {
            DesktopCurrentUserQuery::decodeData(JSONValue::fromJSONData(answer));
            ADD_FAILURE() << "not refused";
        } catch (const GraphQLDecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.value(), c.value);
            EXPECT_EQ(e.expectedType(), c.expected);
        }
    }

    // An Int that is not whole, and one given as text, cannot be converted.
    for (const char* id : {"1.5", "\"1\""}) {
        // The id goes in without added quotes, so 1.5 arrives as a number and the second one,
        // which brings its own quotes, as text.
        auto answer =
            std::string(R"({"me":{"__typename":"User","id":)") + id +
            R"(,"name":"n","email":"e","avatar":"a","slug":"s","storageUsedBytes":1,"storageQuotaBytes":2,"tier":"t","memory":null}})";
        try {
            DesktopCurrentUserQuery::decodeData(JSONValue::fromJSONData(answer));
            ADD_FAILURE() << id;
        } catch (const GraphQLDecodingError& e) {
            EXPECT_EQ(e.kind(), GraphQLDecodingError::Kind::couldNotConvert);
            EXPECT_EQ(e.expectedType(), "Int");
        }
    }
    // The root of an answer must be an object too; bare text is refused.
    EXPECT_THROW(DesktopCurrentUserQuery::decodeData(JSONValue("data")), GraphQLDecodingError);
}

TEST(Operations, VariablesKeepDocumentOrderAndOperationsCompareByTheirJSON) {
    // The {} leaves the filter absent. It still takes its slot at index 1, so the positions of the
    // variables do not depend on which are set.
    ImagesQuery query(InputPagination{.page = 1, .pageSize = 16}, {}, ImageOrderBy::relevance);
    auto vars = query.variables();
    ASSERT_TRUE(vars);
    ASSERT_EQ(vars->size(), 3u);
    EXPECT_EQ((*vars)[0].name, "pagination");
    EXPECT_EQ((*vars)[1].name, "filter");
    EXPECT_FALSE((*vars)[1].value); // absent
    EXPECT_EQ((*vars)[2].value, JSONValue("RELEVANCE"));

    // Raw text in place of the enum case gives the same JSON, so the two queries are equal and
    // must hash alike.
    ImagesQuery same(InputPagination{.page = 1, .pageSize = 16}, {}, EnumValue<ImageOrderBy>("RELEVANCE"));
    EXPECT_EQ(query, same);
    EXPECT_EQ(query.hashValue(), same.hashValue());
    // Absent and null are different: {} leaves the filter without a value, nullptr gives it an
    // explicit null, and the queries compare unequal.
    EXPECT_NE(query,
              ImagesQuery(InputPagination{.page = 1, .pageSize = 16}, nullptr, ImageOrderBy::relevance));
    EXPECT_EQ(DesktopCurrentUserQuery(), DesktopCurrentUserQuery());
    // An operation without variables returns an empty optional, not an empty list.
    EXPECT_FALSE(DesktopCurrentUserQuery().variables());

    EXPECT_EQ(ImagesQuery::operationDocument().operationIdentifier(), std::nullopt);
    EXPECT_EQ(DesktopJourneysQuery::Data::selectionSetType().parent.name(), "Query");
    EXPECT_EQ(JourneyMediaQuery::Data::Me::Journey::Media::Edge::selectionSetType().parent.name(),
              "JourneyMedia");
    EXPECT_TRUE(DesktopJourneyCard::selectionSetType().isFragment());
}

// What an argument holds, written back as GraphQL-like text: $name, a literal's JSON, or an
// object of such members.
std::string argumentText(const Argument& argument) {
    // Variables come first because their text is a bare name that needs the dollar sign, while a
    // literal's text is already JSON and is returned as it stands.
    if (argument.isVariable) {
        return "$" + std::string(argument.text);
    }
    if (!argument.isObject()) {
        return std::string(argument.text);
    }
    std::string out = "{";
    for (const auto& member : argument.members) {
        // The size is 1 while only the opening brace is there, so the first member gets no
        // separator: {page: 1, pageSize: $pageSize}. Members that are objects are written by the
        // recursive call.
        out += (out.size() > 1 ? ", " : "") + std::string(member.name) + ": " + argumentText(member);
    }
    return out + "}";
}

// Returns the arguments of the first field with this name as "name: value" strings in stored
// order. Only the set's own selections are searched, not nested ones. If the field is absent, a
// failure is recorded and the list is empty.
std::vector<std::string> argumentsOf(const SelectionSetType& set, std::string_view field) {
    for (const auto& selection : set.selections) {
        if (selection.kind == Selection::Kind::field && selection.name == field) {
            std::vector<std::string> out;
            for (const auto& argument : selection.arguments) {
                out.push_back(std::string(argument.name) + ": " + argumentText(argument));
            }
            return out;
        }
    }
    ADD_FAILURE() << "no field " << field;
    return {};
}

TEST(Operations, ArgumentsWrittenIntoTheDocumentAreCarriedInTheSelection) {
    // Objects that hold variables keep each member's kind, in document order.
    EXPECT_EQ(
        argumentsOf(DesktopPhotoMapPhotosQuery::Data::selectionSetType(), "images"),
        (std::vector<std::string>{"filter: {mapCell: $cell}", "pagination: {page: 1, pageSize: $pageSize}",
                                  R"(orderBy: "CREATED_AT_DESC")"}));
    EXPECT_EQ(
        argumentsOf(DesktopProfileLibraryQuery::Data::selectionSetType(), "images"),
        (std::vector<std::string>{"pagination: $pagination", "filter: $filter", R"(orderBy: "RATE_DESC")"}));
    // An object without variables stays one literal.
    EXPECT_EQ(argumentsOf(DesktopFirstRunQuery::Data::selectionSetType(), "images"),
              (std::vector<std::string>{R"(pagination: {"page":1,"pageSize":1})"}));
}

} // namespace
