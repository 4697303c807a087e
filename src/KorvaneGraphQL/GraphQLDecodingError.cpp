/*
 * Composes the error's message once, at construction, and keeps the kind, path, value and expected
 * type beside it for callers that need the parts.
 */
#include "KorvaneGraphQL/GraphQLDecodingError.h"

namespace korvane::KorvaneAPI {

namespace {

// The path is joined with dots, so "items", "0", "name" reads as "items.0.name"; an empty path
// reads as "the root".
std::string describe(GraphQLDecodingError::Kind kind, const std::vector<std::string>& path,
                     const std::optional<JSONValue>& value, const std::string& expectedType) {
    std::string where;
    for (const auto& p : path) {
        if (!where.empty()) {
            where += '.';
        }
        where += p;
    }
    if (where.empty()) {
        where = "the root";
    }
    switch (kind) {
    case GraphQLDecodingError::Kind::missingValue:
        return "Missing value at " + where;
    case GraphQLDecodingError::Kind::unexpectedNull:
        return "Unexpected null at " + where;
    case GraphQLDecodingError::Kind::wrongType:
        return "Wrong type at " + where + (expectedType.empty() ? "" : ": expected " + expectedType);
    case GraphQLDecodingError::Kind::couldNotConvert:
        return "Could not convert " + (value ? value->compactJSONString() : std::string("the value")) +
               " to " + expectedType + " at " + where;
    }
    // Reached only by a kind outside the four enumerators, since each case above returns.
    return "Invalid value at " + where;
}

} // namespace

// The base class is initialised before the members, so describe sees the arguments whole before
// they are moved from.
GraphQLDecodingError::GraphQLDecodingError(Kind kind, std::vector<std::string> path,
                                           std::optional<JSONValue> value, std::string expectedType)
    : Error(describe(kind, path, value, expectedType))
    , kind_(kind)
    , path_(std::move(path))
    , value_(std::move(value))
    , expectedType_(std::move(expectedType)) {}

} // namespace korvane::KorvaneAPI
