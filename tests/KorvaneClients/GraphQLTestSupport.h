/*
 * Builds canned GraphQL answers and gives tests a service fixture, a scratch folder that lives as
 * long as its object, and a typed look into a stored exception.
 */
#pragma once

#include "testing/client/SignedInServiceTest.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace korvane::graphqltest {

inline constexpr const char* firstRunData =
    R"({"me":{"__typename":"User","id":7,"email":"a@example.com","emailVerificationRequired":false},)"
    R"("images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":3}}})";

// Both arguments are raw JSON, pasted in as they stand: "null" with "[]" gives
// {"data":null,"errors":[]}.
inline std::string answer(const std::string& data, const std::string& errors = "") {
    std::string body = R"({"data":)" + data;
    if (!errors.empty()) {
        body += R"(,"errors":)" + errors;
    }
    return body + "}";
}

// The signed-in service fixture, with the GraphQL endpoint's path.
struct GraphQLServiceTest : korvane::testing::SignedInServiceTest {
    static constexpr const char* path = "/api/v2/graphql";
};

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        // mkdtemp overwrites the X's in place, so the pattern must be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-gql-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        path = pattern;
    }
    ~TemporaryFolder() {
        // Taking an error code, remove_all reports a failed removal here instead of throwing from
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A null pointer and an exception of an unrelated type both give nullopt.
template <class E> std::optional<E> as(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace korvane::graphqltest
