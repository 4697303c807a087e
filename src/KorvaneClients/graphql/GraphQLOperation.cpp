/*
 * Builds the texts derived from an operation: the identity, from which GraphQLStore makes its
 * record key, and the JSON body that is sent.
 */
#include "KorvaneClients/graphql/GraphQLOperation.h"

namespace korvane {

std::string GraphQLOperation::identity() const {
    // A query Feed with one variable gives: query Feed{"id":1}. A change to this format makes
    // records already cached under the old keys unreachable.
    std::string text = isMutation() ? "mutation " : "query ";
    text += operationName;
    if (variables) {
        text += variables->compactJSONString();
    }
    return text;
}

std::string GraphQLOperation::requestBody(std::string_view libraryName,
                                          std::string_view libraryVersion) const {
    JSONValue::Object body;
    body.emplace("operationName", operationName);
    if (variables) {
        body.emplace("variables", *variables);
    }
    body.emplace("query", queryText);
    body.emplace("extensions",
                 JSONValue::object(
                     {{"clientLibrary", JSONValue::object({{"name", std::string(libraryName)},
                                                           {"version", std::string(libraryVersion)}})}}));
    return JSONValue(std::move(body)).compactJSONString();
}

} // namespace korvane
