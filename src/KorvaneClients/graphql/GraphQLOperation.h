#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/Operation.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace KorvaneAPI {
class ResponseObject;
struct SelectionSetType;
} // namespace KorvaneAPI

// One generated operation as the client handles it, whatever its type: what goes on the wire and
// the root selections its answer is checked against.
struct GraphQLOperation {
    std::string operationName;
    KorvaneAPI::OperationKind kind = KorvaneAPI::OperationKind::query;
    std::string queryText;
    std::optional<JSONValue> variables;
    const KorvaneAPI::SelectionSetType* dataType = nullptr;

    template <class Op> static GraphQLOperation of(const Op& operation) {
        return {std::string(Op::operationName), Op::operationKind, Op::operationDocument().queryText(),
                operation.variablesJSON(), &Op::Data::selectionSetType()};
    }

    bool isMutation() const noexcept { return kind == KorvaneAPI::OperationKind::mutation; }
    // Kind, name and variables: two values of one operation with equal variables share it.
    std::string identity() const;
    // The request body: operationName, variables (only when declared), query and the extensions
    // naming the client library. Never a persisted-query hash.
    std::string requestBody(std::string_view libraryName, std::string_view libraryVersion) const;
};

// One answer to an operation, checked against its selections.
struct GraphQLAnswer {
    enum class Source { cache, server };

    // None when "data" was null or absent.
    std::shared_ptr<const KorvaneAPI::ResponseObject> data;
    std::optional<std::vector<JSONValue>> errors;
    std::optional<JSONValue> extensions;
    Source source = Source::server;

    bool hasErrors() const noexcept { return errors && !errors->empty(); }
};

// Cache records by key; each record is a JSON object of fields.
using GraphQLRecordSet = std::map<std::string, JSONValue>;

// A server answer together with the records it leaves in the cache.
struct ParsedGraphQLAnswer {
    GraphQLAnswer answer;
    GraphQLRecordSet records;
};

} // namespace korvane
