#pragma once

// The rows of the one table of every operation the application sends, kept in a file per area
// of the service and joined by OperationTableTests.cpp. Each row states, written out by hand,
// the operation name, the exact query text, the variables object for each way its callers fill
// the variables, a maximal and a minimal answer, and which answer fields may be null.

#include "KorvaneGraphQL/Operation.h"
#include "KorvaneGraphQL/schema/inputs/InputPagination.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::KorvaneAPI::testing_table {

// What goes on the wire for one operation value.
struct Sent {
    std::string operationName;
    OperationKind kind;
    std::string queryText;
    std::optional<std::string> variables; // compact JSON; none when not sent
};

template <class Op> Sent send(const Op& op) {
    auto vars = op.variablesJSON();
    return {std::string(Op::operationName), Op::operationKind, Op::operationDocument().queryText(),
            vars ? std::optional<std::string>(vars->compactJSONString()) : std::nullopt};
}

struct VariablesCase {
    std::function<Sent()> build;
    std::optional<std::string> expected;
};

struct OperationRow {
    std::string typeName;
    std::string operationName;
    OperationKind kind;
    std::string queryText;
    std::vector<VariablesCase> variables;
    std::string maximal;
    std::string minimal;
    // Response paths (keys joined by dots, list positions left out) of the fields that may be
    // null; every other field of the maximal answer must be there and not null.
    std::set<std::string> nullable;
    const SelectionSetType& (*data)();
    // Reads of the maximal answer through the generated accessors, for rows whose sets offer
    // more than their own fields (spread fragments, members of a union).
    std::function<void(const std::string& maximal)> reads{};
};

inline InputPagination page(int p, int size) {
    return InputPagination{.page = p, .pageSize = size};
}

// The definitions of the two fragments, as sent after the operations that use them.
extern const std::string journeyCardFragment;
extern const std::string spotPhotoFragment;

std::vector<OperationRow> journeyRows();
std::vector<OperationRow> libraryRows();
std::vector<OperationRow> mapRows();
std::vector<OperationRow> assistantRows();
std::vector<OperationRow> accountRows();

} // namespace korvane::KorvaneAPI::testing_table
